// The desktop's media controls: a session bus of the test's own, and playerctl as the desktop's
// widgets and media keys use the navigator through it, on music the portal plays to the tests' sound
// server.

#include <signal.h>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <thread>

#include "ShellFixture.h"
#include "support/EncodedMp3.h"
#include "support/Mp3Fixture.h"
#include "support/Spawn.h"
#include "support/audio/Recorder.h"

extern char** environ;

namespace vlm::shell {
namespace {

using namespace testing;
using namespace navigatorwindow;
using nlohmann::json;

class Mpris : public MainWindow {
protected:
    void SetUp() override {
        ASSERT_FALSE(test::toneMp3().empty()) << "gst-launch-1.0 could not make an MP3";
        const fs::path socket = dir / "bus";
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
        // A desktop's session bus, with the services it starts (the web process waits on the
        // accessibility bus it asks for).
        bus_ = test::spawnProcess({"/usr/bin/dbus-daemon", "--session", "--nofork", "--nosyslog",
                                   "--address=unix:path=" + socket.string()},
                                  env);
        ASSERT_GT(bus_, 0);
        ASSERT_TRUE(waitUntil([&] { return fs::exists(socket); }, 5s));
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket.string()).c_str(), 1);
    }
    ~Mpris() override {
        form.reset();
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        if (bus_ > 0) kill(bus_, SIGTERM), waitpid(bus_, nullptr, 0);
    }

    void addTitle(const std::string& title, int track) {
        const fs::path folder = dir / "music" / "Album Un";
        fs::create_directories(folder);
        test::writeFile(folder / ("0" + std::to_string(track) + ".mp3"),
                        test::id3v2Tag({{"TIT2", test::utf8TextFrame(title)},
                                        {"TPE1", test::utf8TextFrame("Artiste Un")},
                                        {"TALB", test::utf8TextFrame("Album Un")},
                                        {"TRCK", test::utf8TextFrame(std::to_string(track))}},
                                       4) +
                            test::toneMp3());
    }

    // playerctl's answer, without its line end; the window goes on meanwhile, as it answers the bus.
    std::string playerctl(const std::string& arguments) {
        std::string out;
        std::atomic<bool> finished{false};
        std::thread asking([&] {
            FILE* pipe = popen(("playerctl -p velmotv " + arguments + " 2>&1").c_str(), "r");
            char buffer[512];
            while (pipe != nullptr && fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
            if (pipe != nullptr) pclose(pipe);
            finished = true;
        });
        waitUntil([&] { return finished.load(); }, 10s);
        asking.join();
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }

    // The remote's command, then what the page drew for it.
    void press(int command) {
        remoteCommand(command);
        form->mainView().evalSync("0");
        waitUntil([] { return false; }, 30ms);
    }

    json value(const std::string& expression) {
        return json::parse(
            json::parse(form->mainView().evalSync("JSON.stringify(" + expression + ")")).get<std::string>());
    }
    std::string playing() { return value("decodeURIComponent(player.audio.currentSrc)").get<std::string>(); }

    pid_t bus_ = 0;
};

TEST_F(Mpris, PlayerctlSeesWhatPlaysAndPausesSkipsMovesAndStopsIt) {
    addTitle("Premier", 1);
    addTitle("Deuxième", 2);
    addTitle("Troisième", 3);
    start();
    form->library().delphi_MBAddAudio("C:\\music", "1", "0");
    ASSERT_TRUE(waitUntil(
        [&] { return count("TnavForm.Mpris : published as " + std::string(kMprisName)) == 1; }, 5s));
    EXPECT_EQ(playerctl("status"), "Stopped");

    // The album's first title, with the remote: Music, the artist, the album, the title.
    press(MSG_VLM_LM_ACTION);
    press(MSG_VLM_LM_ACTION);
    press(MSG_VLM_LM_DOWN);
    press(MSG_VLM_LM_ACTION);
    press(MSG_VLM_LM_ACTION);
    ASSERT_TRUE(waitUntil([&] { return playing().ends_with("/Album Un/01.mp3"); }, 5s)) << playing();
    EXPECT_TRUE(waitUntil([&] { return playerctl("status") == "Playing"; }, 5s));
    EXPECT_EQ(playerctl("metadata --format '{{title}}|{{artist}}|{{album}}'"), "Premier|Artiste Un|Album Un");

    // Paused from the desktop, the sound server falls silent; and it plays again.
    test::SinkRecorder recorder;
    playerctl("play-pause");
    EXPECT_TRUE(waitUntil([&] { return value("player.audio.paused") == true; }, 5s));
    EXPECT_TRUE(waitUntil([&] { return playerctl("status") == "Paused"; }, 5s));
    waitUntil([] { return false; }, 300ms);
    const size_t from = recorder.recordedBytes();
    waitUntil([] { return false; }, 500ms);
    const std::string after = recorder.recorded().substr(from);
    EXPECT_GT(after.size(), 0u);
    EXPECT_EQ(after.find_first_not_of('\0'), std::string::npos) << "sound while paused";
    playerctl("play-pause");
    EXPECT_TRUE(waitUntil([&] { return value("player.audio.paused") == false; }, 5s));

    playerctl("next");
    EXPECT_TRUE(waitUntil([&] { return playing().ends_with("/Album Un/02.mp3"); }, 5s)) << playing();
    EXPECT_TRUE(waitUntil([&] { return playerctl("metadata title") == "Deuxième"; }, 5s));

    // A position set from the desktop is where the title plays, and what the desktop reads back; a
    // title can be moved in once its length is known.
    EXPECT_TRUE(waitUntil([&] { return !playerctl("metadata mpris:length").empty(); }, 5s));
    playerctl("position 3");
    EXPECT_TRUE(waitUntil([&] { return value("player.audio.currentTime").get<double>() >= 3.0; }, 5s));
    const double at = std::stod(playerctl("position"));
    EXPECT_GE(at, 3.0);
    EXPECT_LT(at, 4.5);

    playerctl("stop");
    EXPECT_TRUE(waitUntil([&] { return value("player.active()") == false; }, 5s));
    EXPECT_TRUE(waitUntil([&] { return playerctl("status") == "Stopped"; }, 5s));
    EXPECT_EQ(count("ReferenceError"), 0);
}

}  // namespace
}  // namespace vlm::shell
