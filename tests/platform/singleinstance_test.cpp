#include "platform/singleinstance/SingleInstance.h"
#include <gtest/gtest.h>
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using vlm::platform::SingleInstance;

// Only a safety net so that a broken build fails instead of hanging; nothing here is timed.
constexpr auto kSafety = std::chrono::seconds(60);

// "nobody": the other user for the access checks.
constexpr uid_t kOtherUser = 65534;

// A name no other test run on this machine uses, so that abstract sockets of parallel runs do not meet.
std::string uniqueName() {
    static int counter = 0;
    return "vlmtest-si-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

// XDG_RUNTIME_DIR pointed at a folder of the test's own, for the test and the starts it runs.
struct Runtime {
    vlm::test::TempDir root;
    vlm::test::ScopedEnv env{"XDG_RUNTIME_DIR", root.path().c_str()};
    fs::path folder() const { return root.path() / "velmotv"; }
    fs::path socket(const std::string& name) const { return folder() / name; }
};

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
                 const std::vector<std::string>& args, const fs::path& folder) {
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
struct RawAddress {
    sockaddr_un addr{};
    socklen_t length = 0;
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&addr); }
};
RawAddress pathAddress(const fs::path& path) {
    const std::string p = path.string();
    if (p.size() >= sizeof(sockaddr_un::sun_path)) throw std::runtime_error("socket path too long: " + p);
    RawAddress a;
    a.addr.sun_family = AF_UNIX;
    std::memcpy(a.addr.sun_path, p.data(), p.size());
    a.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + p.size() + 1);
    return a;
}
// A name in the abstract namespace, where any process of any user can take any name.
RawAddress abstractAddress(const std::string& name) {
    RawAddress a;
    a.addr.sun_family = AF_UNIX;
    std::memcpy(a.addr.sun_path + 1, name.data(), name.size());
    a.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return a;
}
int rawSocket(const RawAddress& a, int (*action)(int, const sockaddr*, socklen_t)) {
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0 || action(s, a.get(), a.length) != 0)
        throw std::runtime_error(std::string("raw socket: ") + std::strerror(errno));
    return s;
}
int connectRaw(const RawAddress& a) {
    return rawSocket(a, ::connect);
}
int bindRaw(const RawAddress& a) {
    return rawSocket(a, ::bind);
}

// Takes the name's lock as a running navigator holds it; it goes with the descriptor.
int holdLock(const Runtime& runtime, const std::string& name) {
    fs::create_directory(runtime.folder());
    fs::permissions(runtime.folder(), fs::perms::owner_all, fs::perm_options::replace);
    const int fd = ::open((runtime.folder() / (name + ".lock")).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) throw std::runtime_error("cannot take the lock of " + name);
    return fd;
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
    const Runtime runtime;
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

    EXPECT_EQ(fs::symlink_status(runtime.folder()).permissions(), fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(fs::symlink_status(runtime.socket(name)))) << "the socket outlived its holder";
}

TEST(SingleInstance, HandOverCarriesAtMostTenArgumentsCutToThreeHundredCharacters) {
    vlm::test::TempDir dir;
    const Runtime runtime;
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

TEST(SingleInstance, ASocketLeftBehindByAHolderThatEndedIsReplaced) {
    vlm::test::TempDir dir;
    const Runtime runtime;
    const std::string name = uniqueName();
    // Each leaves a socket file that nobody listens on any more.
    const std::pair<const char*, std::function<void()>> endings[] = {
        {"killed before it could clean up",
         [&] {
             Probe crashed = startProbe(name, 1, 60000, {}, dir.path());
             ASSERT_EQ(readLine(crashed), "FIRST");
             ::kill(crashed.pid, SIGKILL);
             finish(crashed);
         }},
        {"bound, then closed without listening",
         [&] { ::close(bindRaw(pathAddress(runtime.socket(name)))); }},
    };
    for (const auto& [what, end] : endings) {
        SCOPED_TRACE(what);
        end();
        ASSERT_TRUE(fs::is_socket(fs::symlink_status(runtime.socket(name))));

        Probe next = startProbe(name, 1, 30000, {}, dir.path());
        ASSERT_EQ(readLine(next), "FIRST");
        // The name works again: a later start reaches the new holder, not the file left behind.
        Probe later = startProbe(name, 0, 0, {"later"}, dir.path());
        EXPECT_EQ(finish(later).output, "HANDED\n");
        EXPECT_EQ(finish(next).output, gotLine(fs::canonical(dir.path()), {"later"}) + "\n");
        EXPECT_FALSE(fs::exists(fs::symlink_status(runtime.socket(name))));
    }
}

TEST(SingleInstance, AHolderThatEndsBeforeListeningLeavesTheNameToTheStartThatKnocks) {
    // It holds the name but has not listened yet: the start that knocks meanwhile is refused and must
    // take the name once it is free, not give up.
    vlm::test::TempDir dir;
    const Runtime runtime;
    const std::string name = uniqueName();
    const int lock = holdLock(runtime, name);
    const int holder = bindRaw(pathAddress(runtime.socket(name)));
    Probe next = startProbe(name, 0, 0, {"again"}, dir.path());
    // Not a measurement: only makes it likely that the probe knocks while the name is taken.
    ::usleep(300'000);
    ::close(holder);
    ::close(lock);
    const Result r = finish(next);
    EXPECT_EQ(r.output, "FIRST\n");
    EXPECT_EQ(r.exitCode, 0);
}

TEST(SingleInstance, AProcessHoldingTheNameAsAnAbstractSocketDoesNotMatter) {
    vlm::test::TempDir dir;
    const Runtime runtime;
    const std::string name = uniqueName();
    const int squatter = bindRaw(abstractAddress(name));
    ASSERT_EQ(::listen(squatter, 4), 0);

    Probe first = startProbe(name, 1, 30000, {}, dir.path());
    ASSERT_EQ(readLine(first), "FIRST");
    Probe second = startProbe(name, 0, 0, {"past the squatter"}, dir.path());
    EXPECT_EQ(finish(second).output, "HANDED\n");
    EXPECT_EQ(finish(first).output, gotLine(fs::canonical(dir.path()), {"past the squatter"}) + "\n");
    ::close(squatter);
}

TEST(SingleInstance, AFolderThatIsNotPrivateToTheUserIsRefusedWithTheReason) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& folder, const fs::path& elsewhere)> make;
        std::string reason;
        bool needsRoot = false;
    };
    const auto folderWithMode = [](fs::perms mode) {
        return [mode](const fs::path& folder, const fs::path&) {
            fs::create_directory(folder);
            fs::permissions(folder, mode, fs::perm_options::replace);
        };
    };
    const Case cases[] = {
        {"a link to a private folder",
         [](const fs::path& folder, const fs::path& elsewhere) {
             fs::create_directory(elsewhere);
             fs::permissions(elsewhere, fs::perms::owner_all, fs::perm_options::replace);
             fs::create_directory_symlink(elsewhere, folder);
         },
         "is a symbolic link"},
        {"open to the group",
         folderWithMode(fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec),
         "other users can use it (mode 0750)"},
        {"open to others", folderWithMode(fs::perms::owner_all | fs::perms::others_exec),
         "other users can use it (mode 0701)"},
        {"a file", [](const fs::path& folder, const fs::path&) { vlm::test::writeFile(folder, ""); },
         "is not a folder"},
        {"another user's",
         [](const fs::path& folder, const fs::path&) {
             fs::create_directory(folder);
             fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
             if (::chown(folder.c_str(), kOtherUser, kOtherUser) != 0)
                 throw std::runtime_error("chown failed");
         },
         "belongs to another user (uid 65534)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && ::geteuid() != 0) continue;  // giving a folder away needs root
        const Runtime runtime;
        const fs::path elsewhere = runtime.root.path() / "elsewhere";
        c.make(runtime.folder(), elsewhere);

        SingleInstance instance(uniqueName());
        try {
            instance.claim({"lost"}, "/");
            ADD_FAILURE() << "the folder was used";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        EXPECT_EQ(instance.fd(), -1);
        // Nothing was made in it, nor where it points.
        for (const fs::path& p : {runtime.folder(), elsewhere}) {
            if (fs::is_directory(fs::symlink_status(p))) {
                EXPECT_TRUE(fs::is_empty(p)) << p;
            }
        }
    }
}

TEST(SingleInstance, AFolderWhosePathIsTooLongForASocketAddressStillWorks) {
    vlm::test::TempDir dir;
    const Runtime runtime;
    const fs::path deep = runtime.root.path() / std::string(60, 'd') / std::string(60, 'e');
    fs::create_directories(deep);
    const vlm::test::ScopedEnv env("XDG_RUNTIME_DIR", deep.c_str());
    const std::string name = uniqueName();

    Probe first = startProbe(name, 1, 30000, {}, dir.path());
    ASSERT_EQ(readLine(first), "FIRST");
    EXPECT_TRUE(fs::is_socket(deep / "velmotv" / name));
    Probe second = startProbe(name, 0, 0, {"deep"}, dir.path());
    EXPECT_EQ(finish(second).output, "HANDED\n");
    EXPECT_EQ(finish(first).output, gotLine(fs::canonical(dir.path()), {"deep"}) + "\n");
}

TEST(SingleInstance, TheNameIsPerUserAndSessionInAFolderOfTheUsersOwn) {
    const std::string uid = std::to_string(::geteuid());
    const std::string fallback = "/tmp/velmotv-" + uid;
    const std::pair<const char*, std::string> folders[] = {{"/run/user/7", "/run/user/7/velmotv"},
                                                           {nullptr, fallback},
                                                           {"", fallback},
                                                           {"run/user/7", fallback}};
    for (const auto& [runtime, expected] : folders) {
        const vlm::test::ScopedEnv env("XDG_RUNTIME_DIR", runtime);
        EXPECT_EQ(SingleInstance::runtimeFolder(), fs::path(expected)) << (runtime ? runtime : "(unset)");
    }

    // A display named by a path stays one file name, told apart from one named like the escaped path.
    const std::pair<std::string, std::string> names[] = {
        {"", "singleinstance_tests-" + uid},
        {":0", "singleinstance_tests-" + uid + "@:0"},
        {"/tmp/x%2Fy:1", "singleinstance_tests-" + uid + "@%2Ftmp%2Fx%252Fy:1"},
    };
    for (const auto& [session, expected] : names) EXPECT_EQ(SingleInstance::defaultName(session), expected);
    // However long the session, the name stays usable.
    const std::string longName = SingleInstance::defaultName(std::string(200, 'h') + ":0");
    EXPECT_LE(longName.size(), SingleInstance::kMaxNameBytes);
    EXPECT_NO_THROW(SingleInstance{longName});
}

TEST(SingleInstance, SilentOrMalformedPeersAreDroppedAndDoNotStopARealHandOver) {
    vlm::test::TempDir dir;
    const Runtime runtime;
    const std::string name = uniqueName();
    Probe first = startProbe(name, 1, 30000, {}, dir.path());
    ASSERT_EQ(readLine(first), "FIRST");

    const RawAddress address = pathAddress(runtime.socket(name));
    const int silent = connectRaw(address);
    const int garbage = connectRaw(address);
    const std::string noise = "GET / HTTP/1.0\r\n\r\n";
    ::send(garbage, noise.data(), noise.size(), MSG_NOSIGNAL);
    // Right magic and version, then a working folder of 4 GiB: must be refused, not allocated.
    const int hostile = connectRaw(address);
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
    const Runtime runtime;
    const std::string name = uniqueName();
    // Holds the name and listens, so the knock is queued and the request written, but never accepts.
    const int lock = holdLock(runtime, name);
    const int holder = bindRaw(pathAddress(runtime.socket(name)));
    ASSERT_EQ(::listen(holder, 4), 0);
    Probe start = startProbe(name, 0, 0, {"lost"}, dir.path());
    const Result r = finish(start);
    ::close(holder);
    ::close(lock);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output.rfind("FAILED ", 0), 0u) << r.output;
}

TEST(SingleInstance, OtherUsersAreNeitherHeardNorTold) {
    if (::geteuid() != 0) GTEST_SKIP() << "playing another user needs root";
    vlm::test::TempDir dir;
    const Runtime runtime;
    const std::string name = uniqueName();
    const RawAddress address = pathAddress(runtime.socket(name));
    Probe first = startProbe(name, 1, 30000, {}, dir.path());
    ASSERT_EQ(readLine(first), "FIRST");

    // The folder keeps another user from even reaching the socket.
    EXPECT_EQ(asOtherUser([&] {
                  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
                  return ::connect(s, address.get(), address.length) != 0 && errno == EACCES ? 0 : 1;
              }),
              0)
        << "another user reached the socket";

    // Opened up behind its back, it still drops another user's well-formed request unanswered.
    fs::permissions(runtime.root.path(), fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(runtime.folder(), fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(runtime.socket(name), fs::perms::others_write, fs::perm_options::add);
    const int stranger = asOtherUser([&] {
        const int s = connectRaw(address);
        std::string request =
            std::string("VLMI\x01", 5) + std::string(4, '\0') + std::string("\x01\0\0\0", 4);
        request += std::string("\x08\0\0\0", 4) + "stranger";
        ::send(s, request.data(), request.size(), MSG_NOSIGNAL);
        return drain(s).find('\x06') == std::string::npos ? 0 : 1;
    });
    EXPECT_EQ(stranger, 0) << "the other user's request was acknowledged";
    fs::permissions(runtime.folder(), fs::perms::owner_all, fs::perm_options::replace);

    Probe own = startProbe(name, 0, 0, {"own"}, dir.path());
    EXPECT_EQ(finish(own).output, "HANDED\n");
    EXPECT_EQ(finish(first).output, gotLine(fs::canonical(dir.path()), {"own"}) + "\n");

    // The other way round: a start must not hand its arguments to another user's process, even one
    // that got into its own folder. This one took the name, then listened as that user.
    const std::string taken = uniqueName();
    const int lock = holdLock(runtime, taken);
    const int holder = bindRaw(pathAddress(runtime.socket(taken)));
    ASSERT_EQ(::seteuid(kOtherUser), 0);
    const int listened = ::listen(holder, 4);
    ASSERT_EQ(::seteuid(0), 0);
    ASSERT_EQ(listened, 0);
    Probe foreign = startProbe(taken, 0, 0, {"secret"}, dir.path());
    const Result foreignResult = finish(foreign);
    EXPECT_EQ(foreignResult.exitCode, 1);
    EXPECT_NE(foreignResult.output.find("another user"), std::string::npos) << foreignResult.output;
    const int knock = ::accept4(holder, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    ASSERT_GE(knock, 0) << "the start did not knock";
    EXPECT_EQ(drain(knock).find("secret"), std::string::npos);
    ::close(holder);
    ::close(lock);
}

}  // namespace
