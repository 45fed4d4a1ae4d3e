#include "platform/singleinstance/SingleInstance.h"
#include <gtest/gtest.h>
#include "support/TempDir.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Only a safety net so that a broken build fails instead of hanging; nothing here is timed.
constexpr auto kSafety = std::chrono::seconds(60);

// "nobody": the other user for the access checks.
constexpr uid_t kOtherUser = 65534;

// A name no other test run on this machine uses, so parallel runs do not meet.
std::string uniqueName() {
    static int counter = 0;
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    return "vlmtest-si-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + "-" + info->name();
}

struct Probe {
    pid_t pid = -1;
    int out = -1;  // the probe's standard output
};

struct Result {
    std::string output;
    int exitCode = -1;
};

// Runs `body` in a child process of another user; returns its exit code. Needs root.
template <typename F>
int asOtherUser(F body) {
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0)
            ::_exit(125);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Probe startProbe(const std::string& name, std::size_t expect, int timeoutMs,
                 const std::vector<std::string>& args, const fs::path& folder, bool otherUser = false) {
    std::vector<std::string> argvText = {SINGLEINSTANCE_PROBE, name, std::to_string(expect),
                                         std::to_string(timeoutMs)};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string dir = folder.string();

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (otherUser &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0))
            ::_exit(125);
        if (::chdir(dir.c_str()) != 0 || ::dup2(pipeFds[1], STDOUT_FILENO) < 0) ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    return {pid, pipeFds[0]};
}

// Reads one line (up to and without '\n'); reads byte by byte so that nothing after it is consumed.
std::string readLine(const Probe& p) {
    const auto deadline = Clock::now() + kSafety;
    std::string line;
    for (;;) {
        pollfd pfd{p.out, POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || ::poll(&pfd, 1, static_cast<int>(left)) <= 0) return line;
        char c;
        if (::read(p.out, &c, 1) != 1 || c == '\n') return line;
        line.push_back(c);
    }
}

// Reads the rest of the probe's output and reaps it (killing it if the safety net runs out).
Result finish(Probe& p) {
    Result r;
    const auto deadline = Clock::now() + kSafety;
    for (;;) {
        pollfd pfd{p.out, POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || ::poll(&pfd, 1, static_cast<int>(left)) <= 0) {
            ::kill(p.pid, SIGKILL);
            break;
        }
        char buf[4096];
        const ssize_t n = ::read(p.out, buf, sizeof buf);
        if (n <= 0) break;
        r.output.append(buf, static_cast<std::size_t>(n));
    }
    ::close(p.out);
    int status = 0;
    ::waitpid(p.pid, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

std::string gotLine(const fs::path& folder, const std::vector<std::string>& args) {
    std::string line = "GOT " + folder.string();
    for (const auto& a : args) line += "|" + a;
    return line;
}

// Raw sockets, to play peers and holders that do not behave like a navigator.
int rawSocket(const std::string& name, int (*action)(int, const sockaddr*, socklen_t)) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path + 1, name.data(), name.size());
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (s < 0 || action(s, reinterpret_cast<const sockaddr*>(&addr), length) != 0)
        throw std::runtime_error("raw socket on \"" + name + "\": " + std::strerror(errno));
    return s;
}
int connectRaw(const std::string& name) {
    return rawSocket(name, ::connect);
}
int bindRaw(const std::string& name) {
    return rawSocket(name, ::bind);
}

// Everything the other side sent until it closed the connection.
std::string drain(int s) {
    std::string got;
    const auto deadline = Clock::now() + kSafety;
    for (;;) {
        pollfd pfd{s, POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || ::poll(&pfd, 1, static_cast<int>(left)) <= 0) {
            got += "<still open>";
            break;
        }
        char buf[64];
        const ssize_t n = ::recv(s, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    ::close(s);
    return got;
}

TEST(SingleInstance, SimultaneousStartsGiveOneFirstThatReceivesEveryOther) {
    vlm::test::TempDir dir;
    const std::string name = uniqueName();
    constexpr int kStarts = 8;
    std::vector<fs::path> folders;
    std::vector<std::vector<std::string>> argLists;
    std::vector<Probe> probes;
    for (int i = 0; i < kStarts; ++i) {
        folders.push_back(fs::canonical(dir.path()) / ("start é " + std::to_string(i)));
        fs::create_directories(folders.back());
        argLists.push_back(
            {"start " + std::to_string(i), "https://example.test/?n=" + std::to_string(i), ""});
    }
    // All are running before any is waited for, so they race for the name for real.
    for (int i = 0; i < kStarts; ++i)
        probes.push_back(startProbe(name, kStarts - 1, 30000, argLists[i], folders[i]));
    std::vector<Result> results;
    for (auto& p : probes) results.push_back(finish(p));

    int first = -1;
    int handed = 0;
    for (int i = 0; i < kStarts; ++i) {
        EXPECT_EQ(results[i].exitCode, 0) << results[i].output;
        const auto out = lines(results[i].output);
        ASSERT_FALSE(out.empty()) << "start " << i << " printed nothing";
        if (out[0] == "FIRST") {
            EXPECT_EQ(first, -1) << "two first instances: " << first << " and " << i;
            first = i;
        } else {
            EXPECT_EQ(results[i].output, "HANDED\n") << "start " << i;
            ++handed;
        }
    }
    ASSERT_NE(first, -1);
    EXPECT_EQ(handed, kStarts - 1);

    std::multiset<std::string> expected;
    for (int i = 0; i < kStarts; ++i)
        if (i != first) expected.insert(gotLine(folders[i], argLists[i]));
    const auto out = lines(results[first].output);
    const std::multiset<std::string> received(out.begin() + 1, out.end());
    EXPECT_EQ(received, expected);
}

TEST(SingleInstance, HandOverCarriesAtMostTenArgumentsCutToThreeHundredCharacters) {
    vlm::test::TempDir dir;
    const std::string name = uniqueName();
    Probe first = startProbe(name, 1, 30000, {}, dir.path());
    ASSERT_EQ(readLine(first), "FIRST");

    // 150 two-byte characters, 149 ASCII, then a three-byte and a four-byte character straddling the
    // cut: counting bytes, or cutting inside a character, gives something else.
    std::string longArg;
    for (int i = 0; i < 150; ++i) longArg += "é";
    longArg += std::string(149, 'a');
    const std::string kept = longArg + "€";
    longArg += "€𝄞";
    for (int i = 0; i < 99; ++i) longArg += "ü";  // 400 characters in all

    std::vector<std::string> args = {longArg};
    for (int i = 2; i <= 12; ++i) args.push_back("arg" + std::to_string(i));
    Probe second = startProbe(name, 0, 0, args, dir.path());
    const Result secondResult = finish(second);
    EXPECT_EQ(secondResult.output, "HANDED\n");
    EXPECT_EQ(secondResult.exitCode, 0);

    std::vector<std::string> arrived = {kept};
    for (int i = 2; i <= 10; ++i) arrived.push_back("arg" + std::to_string(i));
    const Result firstResult = finish(first);
    EXPECT_EQ(firstResult.output, gotLine(fs::canonical(dir.path()), arrived) + "\n");
}

TEST(SingleInstance, HolderThatVanishesLeavesTheNameFree) {
    vlm::test::TempDir dir;
    {
        const std::string name = uniqueName();
        Probe crashed = startProbe(name, 1, 60000, {}, dir.path());
        ASSERT_EQ(readLine(crashed), "FIRST");
        ::kill(crashed.pid, SIGKILL);
        finish(crashed);

        Probe next = startProbe(name, 0, 0, {"again"}, dir.path());
        const Result r = finish(next);
        EXPECT_EQ(r.output, "FIRST\n");
        EXPECT_EQ(r.exitCode, 0);
    }
    {
        // A holder that bound the name and ended before listening: the start that knocks meanwhile
        // is refused and must take the name once it is free, not give up.
        const std::string name = uniqueName();
        const int holder = bindRaw(name);
        Probe next = startProbe(name, 0, 0, {"again"}, dir.path());
        // Not a measurement: only makes it likely that the probe knocks while the name is taken.
        ::usleep(300'000);
        ::close(holder);
        const Result r = finish(next);
        EXPECT_EQ(r.output, "FIRST\n");
        EXPECT_EQ(r.exitCode, 0);
    }
}

TEST(SingleInstance, SilentOrMalformedPeersAreDroppedAndDoNotStopARealHandOver) {
    vlm::test::TempDir dir;
    const std::string name = uniqueName();
    Probe first = startProbe(name, 1, 30000, {}, dir.path());
    ASSERT_EQ(readLine(first), "FIRST");

    const int silent = connectRaw(name);
    const int garbage = connectRaw(name);
    const std::string noise = "GET / HTTP/1.0\r\n\r\n";
    ::send(garbage, noise.data(), noise.size(), MSG_NOSIGNAL);
    // Right magic and version, then a working folder of 4 GiB: must be refused, not allocated.
    const int hostile = connectRaw(name);
    const std::string huge = std::string("VLMI\x01", 5) + "\xff\xff\xff\xff";
    ::send(hostile, huge.data(), huge.size(), MSG_NOSIGNAL);

    Probe real = startProbe(name, 0, 0, {"after the noise"}, dir.path());
    const Result realResult = finish(real);
    EXPECT_EQ(realResult.output, "HANDED\n");

    const Result firstResult = finish(first);
    EXPECT_EQ(firstResult.exitCode, 0);
    EXPECT_EQ(firstResult.output, gotLine(fs::canonical(dir.path()), {"after the noise"}) + "\n");
    // None of them was told its request was taken.
    for (int s : {silent, garbage, hostile}) EXPECT_EQ(drain(s).find('\x06'), std::string::npos);
}

TEST(SingleInstance, HolderThatNeverAnswersIsReportedAsFailure) {
    vlm::test::TempDir dir;
    const std::string name = uniqueName();
    // Listens, so the knock is queued and the request written, but never accepts.
    const int holder = bindRaw(name);
    ASSERT_EQ(::listen(holder, 4), 0);
    Probe start = startProbe(name, 0, 0, {"lost"}, dir.path());
    const Result r = finish(start);
    ::close(holder);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output.rfind("FAILED ", 0), 0u) << r.output;
}

TEST(SingleInstance, OtherUsersAreNeitherHeardNorTold) {
    if (::geteuid() != 0) GTEST_SKIP() << "playing another user needs root";
    vlm::test::TempDir dir;
    const std::string name = uniqueName();
    Probe first = startProbe(name, 1, 30000, {}, dir.path());
    ASSERT_EQ(readLine(first), "FIRST");

    // A well-formed request from another user must be dropped unanswered: the user id is the only
    // access control an abstract socket has.
    const int stranger = asOtherUser([&] {
        const int s = connectRaw(name);
        std::string request =
            std::string("VLMI\x01", 5) + std::string(4, '\0') + std::string("\x01\0\0\0", 4);
        request += std::string("\x08\0\0\0", 4) + "stranger";
        ::send(s, request.data(), request.size(), MSG_NOSIGNAL);
        return drain(s).find('\x06') == std::string::npos ? 0 : 1;
    });
    EXPECT_EQ(stranger, 0) << "the other user's request was acknowledged";

    // The other way round: another user's start must not hand its arguments to us.
    Probe foreign = startProbe(name, 0, 0, {"secret"}, "/", true);
    const Result foreignResult = finish(foreign);
    EXPECT_EQ(foreignResult.exitCode, 1);
    EXPECT_NE(foreignResult.output.find("another user"), std::string::npos) << foreignResult.output;

    Probe own = startProbe(name, 0, 0, {"own"}, dir.path());
    EXPECT_EQ(finish(own).output, "HANDED\n");
    EXPECT_EQ(finish(first).output, gotLine(fs::canonical(dir.path()), {"own"}) + "\n");
}

}  // namespace
