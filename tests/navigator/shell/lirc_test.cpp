// An IR remote run by lircd: a real lircd on a socket of the test's own, with a remote of the test's
// own, its buttons sent by irsend SIMULATE as lircd would decode them from the receiver.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "ShellFixture.h"

extern char** environ;

namespace vlm::shell {
namespace {

using namespace testing;

constexpr const char* kLircd = "/usr/sbin/lircd";

class Lirc : public MainWindow {
protected:
    ~Lirc() override { stopLircd(); }

    void startLircd() {
        test::writeFile(dir / "remote.conf",
                        "begin remote\n name vlmtest\n bits 16\n flags SPACE_ENC\n eps 30\n aeps 100\n"
                        " header 9000 4500\n one 560 1690\n zero 560 560\n ptrail 560\n gap 108000\n"
                        " begin codes\n  KEY_UP 0x0001\n  KEY_DOWN 0x0002\n  KEY_LEFT 0x0003\n"
                        "  KEY_RIGHT 0x0004\n  KEY_OK 0x0005\n  KEY_BACK 0x0006\n end codes\nend remote\n");
        const std::string output = "--output=" + socket(),
                          pidFile = "--pidfile=" + (dir / "lircd.pid").string(),
                          logFile = "--logfile=" + (dir / "lircd.log").string(),
                          conf = (dir / "remote.conf").string();
        std::vector<const char*> argv = {
            kLircd,         "--nodaemon",    "--driver=file", "--device=/dev/null", "--allow-simulate",
            output.c_str(), pidFile.c_str(), logFile.c_str(), conf.c_str(),         nullptr};
        fs::remove(socket());
        ASSERT_EQ(
            posix_spawn(&lircd_, kLircd, nullptr, nullptr, const_cast<char* const*>(argv.data()), environ),
            0);
        ASSERT_TRUE(waitUntil([&] { return fs::exists(socket()); }, 5s));
    }
    void stopLircd() {
        if (lircd_ <= 0) return;
        kill(lircd_, SIGTERM);
        waitpid(lircd_, nullptr, 0);
        lircd_ = 0;
    }
    std::string socket() const { return (dir / "lircd.socket").string(); }

    // One line of lircd's, as the receiver would have it decode a button (repeat 0 is the press).
    void button(const char* name, int repeat = 0) {
        char line[128];
        std::snprintf(line, sizeof line, "irsend -d '%s' SIMULATE '%016x %02x %s vlmtest'", socket().c_str(),
                      1, repeat, name);
        ASSERT_EQ(std::system(line), 0) << line;
    }

    // Where the portal's highlight is among its elements that take it.
    int lit() {
        const std::string at = form->mainView().evalSync(
            "Array.from(document.querySelectorAll('.focusable')).indexOf(ui.highlight.get())");
        return std::atoi(at.c_str());
    }

    pid_t lircd_ = 0;
};

TEST_F(Lirc, ButtonsMoveTheHighlightHeldOnesRepeatAndARestartedLircdIsFoundAgain) {
    if (!fs::exists(kLircd)) GTEST_SKIP() << "lircd is installed by the test command";
    startLircd();
    setenv("LIRC_SOCKET_PATH", socket().c_str(), 1);
    start();
    unsetenv("LIRC_SOCKET_PATH");
    ASSERT_TRUE(waitUntil([&] { return count("TnavForm.Lirc : connected to " + socket()) == 1; }, 5s));
    form->mainView().evalSync("ui.highlight.set(document.querySelector('.focusable')); 0");
    ASSERT_EQ(lit(), 0);

    button("KEY_RIGHT");
    EXPECT_TRUE(waitUntil([&] { return lit() == 1; }, 5s)) << lit();
    // Held: the press and its first repeats move once, then each repeat moves.
    for (int repeat = 0; repeat <= 4; ++repeat) button("KEY_RIGHT", repeat);
    EXPECT_TRUE(waitUntil([&] { return lit() == 4; }, 5s)) << lit();
    waitUntil([] { return false; }, 300ms);
    EXPECT_EQ(lit(), 4);
    // A button that acts once per press does not repeat.
    const int backs = count("MSG_VLM_LM_BACK");
    for (int repeat = 0; repeat <= 6; ++repeat) button("KEY_BACK", repeat);
    EXPECT_TRUE(waitUntil([&] { return count("MSG_VLM_LM_BACK") == backs + 1; }, 5s));

    // lircd restarts: the navigator finds it again by itself, and says nothing more than that.
    stopLircd();
    EXPECT_TRUE(waitUntil([&] { return count("TnavForm.Lirc : lircd closed its socket") == 1; }, 5s));
    startLircd();
    ASSERT_TRUE(waitUntil([&] { return count("TnavForm.Lirc : connected to") == 2; }, 5s));
    form->mainView().evalSync("ui.highlight.set(document.querySelectorAll('.focusable')[1]); 0");
    button("KEY_LEFT");
    EXPECT_TRUE(waitUntil([&] { return lit() == 0; }, 5s)) << lit();
    EXPECT_EQ(count("TnavForm.Lirc : no lircd"), 0);
}

}  // namespace
}  // namespace vlm::shell
