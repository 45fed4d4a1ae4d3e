#include "platform/singleinstance/SingleInstance.h"

#include "platform/fs/HostFiles.h"
#include "platform/fs/UniqueFd.h"
#include "platform/text/Text.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>

namespace vlm::platform {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Message: magic, version byte, then little-endian u32 lengths before each text:
//   "VLMI" 0x01 | folderLen folder | argCount | (argLen arg) * argCount
// The version lets an instance from an older installation refuse a newer request outright instead of
// misreading it; the sender then says so rather than failing silently.
constexpr std::string_view kMagic = "VLMI";
constexpr char kVersion = 1;
constexpr char kAck = 0x06;
constexpr char kNak = 0x15;

// The limits the receiver enforces before it allocates anything, so that a hostile length costs
// nothing. An argument of 300 characters is at most 1200 bytes of UTF-8.
constexpr std::size_t kMaxFolderBytes = 4096;
constexpr std::size_t kMaxArgumentBytes = SingleInstance::kMaxArgumentChars * 4;

// The running instance may still be loading when a second start knocks; its answer comes once its
// main loop runs, which takes well under this.
constexpr auto kAnswerTimeout = 5s;
// How long the running instance gives one connection to deliver its message. This blocks its main
// loop, so it is short; a real sender writes everything right after connecting.
constexpr auto kReadTimeout = 1500ms;
// Retries cover the moment between the owner's bind() and listen() and an owner that is ending; both
// are short, so a start that still has no answer after this is reported, never left hanging.
constexpr auto kClaimDeadline = 10s;
constexpr int kMaxAttempts = 60;

struct Address {
    sockaddr_un addr{};
    socklen_t length = 0;
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&addr); }
};

std::string reason(int err) {
    return std::strerror(err);
}

constexpr std::size_t kMaxPathBytes = sizeof(sockaddr_un::sun_path) - 1;

// The folder's path when it fits in an address; otherwise the folder is reached through the
// descriptor that holds it open, whose path is short whatever the folder's is.
Address socketAddress(const std::filesystem::path& folder, int folderFd, const std::string& name) {
    std::string path = (folder / name).string();
    if (path.size() > kMaxPathBytes) path = "/proc/self/fd/" + std::to_string(folderFd) + "/" + name;
    Address a;
    a.addr.sun_family = AF_UNIX;
    std::memcpy(a.addr.sun_path, path.data(), path.size());
    a.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return a;
}

bool validName(const std::string& name) {
    return !name.empty() && name.size() <= SingleInstance::kMaxNameBytes && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string::npos;
}

int remainingMs(Clock::time_point deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, 60'000));
}

// False when the deadline passed first.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        int n = ::poll(&p, 1, remainingMs(deadline));
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
}

// A file name in a legacy encoding has no characters to count; its bytes are cut instead, which is
// all the running instance can make of it anyway.
std::string limitArgument(std::string_view arg) {
    if (text::isValidUtf8(arg)) return std::string(text::utf8Prefix(arg, SingleInstance::kMaxArgumentChars));
    return std::string(arg.substr(0, SingleInstance::kMaxArgumentChars));
}

void appendU32(std::string& out, std::size_t value) {
    auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::string encode(const std::vector<std::string>& args, const std::string& workingFolder) {
    std::string out(kMagic);
    out.push_back(kVersion);
    // A cut folder would name another place; better to say nothing.
    std::string_view folder = workingFolder;
    if (folder.size() > kMaxFolderBytes) folder = {};
    appendU32(out, folder.size());
    out += folder;
    const std::size_t count = std::min(args.size(), SingleInstance::kMaxArguments);
    appendU32(out, count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string arg = limitArgument(args[i]);
        appendU32(out, arg.size());
        out += arg;
    }
    return out;
}

enum class Read { Ok, Malformed, Broken };

// The accepted socket is non-blocking; every wait is bounded by `deadline`.
bool readExact(int fd, char* buf, std::size_t size, Clock::time_point deadline) {
    while (size > 0) {
        ssize_t n = ::recv(fd, buf, size, 0);
        if (n > 0) {
            buf += n;
            size -= static_cast<std::size_t>(n);
        } else if (n == 0) {
            return false;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!waitFor(fd, POLLIN, deadline)) return false;
        } else if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool readU32(int fd, std::uint32_t& value, Clock::time_point deadline) {
    unsigned char b[4];
    if (!readExact(fd, reinterpret_cast<char*>(b), sizeof b, deadline)) return false;
    value = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
            static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    return true;
}

Read readText(int fd, std::string& out, std::size_t maxBytes, Clock::time_point deadline) {
    std::uint32_t size = 0;
    if (!readU32(fd, size, deadline)) return Read::Broken;
    if (size > maxBytes) return Read::Malformed;
    out.resize(size);
    return readExact(fd, out.data(), size, deadline) ? Read::Ok : Read::Broken;
}

Read readHandOver(int fd, HandOver& h, Clock::time_point deadline) {
    char head[kMagic.size() + 1];
    if (!readExact(fd, head, sizeof head, deadline)) return Read::Broken;
    if (std::string_view(head, kMagic.size()) != kMagic || head[kMagic.size()] != kVersion)
        return Read::Malformed;
    if (Read r = readText(fd, h.workingFolder, kMaxFolderBytes, deadline); r != Read::Ok) return r;
    std::uint32_t count = 0;
    if (!readU32(fd, count, deadline)) return Read::Broken;
    if (count > SingleInstance::kMaxArguments) return Read::Malformed;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string arg;
        if (Read r = readText(fd, arg, kMaxArgumentBytes, deadline); r != Read::Ok) return r;
        // The sender has cut already; this keeps the promise for senders that are not ours.
        h.arguments.push_back(limitArgument(arg));
    }
    return Read::Ok;
}

bool sendByte(int fd, char b) {
    return ::send(fd, &b, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1;
}

enum class Attempt { Delivered, Retry };

}  // namespace

SingleInstance::SingleInstance(std::string name) : name_(std::move(name)) {
    if (!validName(name_))
        throw std::invalid_argument("single-instance name must be a file name of 1 to " +
                                    std::to_string(kMaxNameBytes) + " bytes: \"" + name_ + "\"");
}

SingleInstance::~SingleInstance() {
    if (fd_ < 0) return;
    // Removed while the lock is still held, so that it is never a successor's socket that goes.
    ::unlinkat(folderFd_, name_.c_str(), 0);
    ::close(fd_);
    ::close(folderFd_);
    ::close(lockFd_);
}

std::filesystem::path SingleInstance::runtimeFolder() {
    return fs::runtimeFolder();
}

std::string SingleInstance::displaySession(std::string_view display) {
    const std::size_t colon = display.rfind(':');
    if (colon == std::string_view::npos) return std::string(display);
    const std::size_t dot = display.find('.', colon);
    return std::string(display.substr(0, dot));
}

std::string SingleInstance::defaultName(std::string_view session) {
    std::error_code ec;
    std::string exe = std::filesystem::read_symlink("/proc/self/exe", ec).filename().string();
    // After a package update replaced the binary, the kernel reports the running one as deleted;
    // the instance started before the update must still be found under its plain name.
    constexpr std::string_view kDeleted = " (deleted)";
    if (exe.size() > kDeleted.size() && exe.ends_with(kDeleted)) exe.resize(exe.size() - kDeleted.size());
    if (exe.empty()) exe = program_invocation_short_name;
    std::string suffix = "-" + std::to_string(::geteuid());
    if (!session.empty()) {
        // A display can be named by a path; its slashes must not make folders of the name.
        suffix += "@";
        for (const char c : session) {
            if (c == '%')
                suffix += "%25";
            else if (c == '/')
                suffix += "%2F";
            else if (c != '\0')
                suffix += c;
        }
    }
    const std::size_t room = suffix.size() < kMaxNameBytes ? kMaxNameBytes - suffix.size() : 1;
    if (exe.size() > room) exe.resize(room);
    std::string name = exe + suffix;
    if (name.size() > kMaxNameBytes) name.resize(kMaxNameBytes);
    return name;
}

SingleInstance::Claim SingleInstance::claim(const std::vector<std::string>& args,
                                            const std::string& workingFolder) {
    if (fd_ >= 0) return Claim::First;
    const std::filesystem::path folder = runtimeFolder();
    fs::UniqueFd folderFd = fs::openPrivateFolder(folder, "the single-instance socket");
    const Address address = socketAddress(folder, folderFd.get(), name_);
    const std::string lockName = name_ + ".lock";
    fs::UniqueFd lock(
        ::openat(folderFd.get(), lockName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (lock.get() < 0)
        throw std::runtime_error("cannot open the lock file " + (folder / lockName).string() + ": " +
                                 reason(errno));
    const std::string message = encode(args, workingFolder);
    const auto deadline = Clock::now() + kClaimDeadline;
    const std::string who = "the running instance (" + name_ + ")";
    std::string lastProblem = "no answer";

    // One hand-over attempt against whoever holds the name now. Retry means the holder went away or
    // is not listening yet, so the name may be free on the next round.
    auto handOver = [&]() -> Attempt {
        fs::UniqueFd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (s.get() < 0) throw std::runtime_error("cannot create a socket: " + reason(errno));
        const auto answerDeadline = std::min(deadline, Clock::now() + kAnswerTimeout);
        // connect() waits while the holder's queue is full; this bounds that wait.
        const int ms = std::max(remainingMs(answerDeadline), 1);
        timeval tv{ms / 1000, (ms % 1000) * 1000};
        ::setsockopt(s.get(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        if (::connect(s.get(), address.get(), address.length) != 0) {
            lastProblem = "cannot connect to " + who + ": " + reason(errno);
            return Attempt::Retry;
        }
        // The folder keeps other users out, but the arguments (addresses, file names) must not go to
        // another user even where it was opened up behind our back.
        ucred cred{};
        socklen_t credLength = sizeof cred;
        if (::getsockopt(s.get(), SOL_SOCKET, SO_PEERCRED, &cred, &credLength) != 0)
            throw std::runtime_error("cannot identify " + who + ": " + reason(errno));
        if (cred.uid != ::geteuid())
            throw std::runtime_error("the name \"" + name_ + "\" is held by a process of another user (uid " +
                                     std::to_string(cred.uid) + ")");
        handedTo_ = cred.pid;

        std::string_view rest = message;
        while (!rest.empty()) {
            ssize_t n = ::send(s.get(), rest.data(), rest.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n >= 0) {
                rest.remove_prefix(static_cast<std::size_t>(n));
            } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (!waitFor(s.get(), POLLOUT, answerDeadline))
                    throw std::runtime_error(who + " did not take the request within " +
                                             std::to_string(kAnswerTimeout.count()) + " s");
            } else if (errno == EPIPE || errno == ECONNRESET) {
                lastProblem = who + " closed the connection: " + reason(errno);
                return Attempt::Retry;
            } else if (errno != EINTR) {
                throw std::runtime_error("cannot send the request to " + who + ": " + reason(errno));
            }
        }

        for (;;) {
            if (!waitFor(s.get(), POLLIN, answerDeadline))
                throw std::runtime_error(who + " did not answer within " +
                                         std::to_string(kAnswerTimeout.count()) + " s");
            char answer = 0;
            ssize_t n = ::recv(s.get(), &answer, 1, MSG_DONTWAIT);
            if (n == 1 && answer == kAck) return Attempt::Delivered;
            if (n == 1) throw std::runtime_error(who + " refused the request (is it another version?)");
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            // Closed without an answer: the holder ended while we talked. The next round either
            // reaches its successor or takes the name.
            lastProblem = who + " closed the connection without answering";
            return Attempt::Retry;
        }
    };

    const std::string socketPath = (folder / name_).string();
    for (int attempt = 0; attempt < kMaxAttempts && Clock::now() < deadline; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::min(attempt * 5ms, 50ms));
        if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
            // Nobody running holds the name: a socket file still there was left by one that crashed.
            if (::unlinkat(folderFd.get(), name_.c_str(), 0) != 0 && errno != ENOENT)
                throw std::runtime_error("cannot remove the stale socket " + socketPath + ": " +
                                         reason(errno));
            fs::UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
            if (listener.get() < 0) throw std::runtime_error("cannot create a socket: " + reason(errno));
            if (::bind(listener.get(), address.get(), address.length) != 0)
                throw std::runtime_error("cannot bind " + socketPath + ": " + reason(errno));
            if (::listen(listener.get(), SOMAXCONN) != 0) {
                const int err = errno;
                ::unlinkat(folderFd.get(), name_.c_str(), 0);
                throw std::runtime_error("cannot listen on " + socketPath + ": " + reason(err));
            }
            fd_ = listener.release();
            folderFd_ = folderFd.release();
            lockFd_ = lock.release();
            return Claim::First;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            throw std::runtime_error("cannot lock " + (folder / lockName).string() + ": " + reason(errno));
        // The holder may still be between its lock and its listen(), or ending: both give Retry.
        if (handOver() == Attempt::Delivered) return Claim::HandedOver;
    }
    throw std::runtime_error("could not hand the request over: " + lastProblem);
}

std::vector<HandOver> SingleInstance::takePending() {
    std::vector<HandOver> out;
    if (fd_ < 0) return out;
    const uid_t me = ::geteuid();
    for (;;) {
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (c < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            // Empty queue, or no descriptor left: the socket stays readable and the next wake-up
            // tries again.
            break;
        }
        fs::UniqueFd conn(c);
        // Behind the folder's permissions, a second line: only our own user's starts are heard.
        ucred cred{};
        socklen_t credLength = sizeof cred;
        if (::getsockopt(c, SOL_SOCKET, SO_PEERCRED, &cred, &credLength) != 0 || cred.uid != me) continue;
        HandOver h;
        switch (readHandOver(c, h, Clock::now() + kReadTimeout)) {
            case Read::Ok:
                // Acted on only when the sender was told; a sender that gave up has already said
                // the hand-over failed.
                if (sendByte(c, kAck)) out.push_back(std::move(h));
                break;
            case Read::Malformed:
                sendByte(c, kNak);
                break;
            case Read::Broken:
                break;
        }
    }
    return out;
}

}  // namespace vlm::platform
