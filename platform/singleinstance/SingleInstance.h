#pragma once
// One navigator per executable name and user. The first start owns a Unix socket; a later start hands
// its working folder and arguments over through it and ends, so that the user's second click lands in
// the window that is already open instead of opening another one.
//
// The socket lives in a folder only its user can enter: runtimeFolder(), made with mode 0700 and used
// only while it is a real folder of this user that nobody else can open. So no other user can take the
// name first and keep the navigator from starting, nor listen in on what a start hands over. Both sides
// check the other's user id all the same.
//
// A lock file beside the socket, held with flock() for as long as the first start runs, decides who is
// first. The kernel drops it with its holder, so a navigator that crashed, whose socket file stays
// behind, is told from one that runs: the next start removes the stale file and takes the name.

#include <sys/types.h>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vlm::platform {

struct HandOver {
    std::string workingFolder;  // empty when the later start could not tell it
    std::vector<std::string> arguments;
};

class SingleInstance {
public:
    // What a later start carries at most; the rest of its command line is dropped.
    static constexpr std::size_t kMaxArguments = 10;
    static constexpr std::size_t kMaxArgumentChars = 300;

    // Short enough that the socket's address fits however long the folder's path is.
    static constexpr std::size_t kMaxNameBytes = 80;

    // `name` is the socket's file name in runtimeFolder(): 1 to kMaxNameBytes bytes, neither "." nor
    // "..", without '/' or NUL (std::invalid_argument otherwise).
    explicit SingleInstance(std::string name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // The executable's file name and the effective user id, e.g. "navigatorvlm-1000", then the display
    // session when given, e.g. "navigatorvlm-1000@:0": one instance per user and session, as a Windows
    // session mutex has it, so that a navigator on another display (a second seat, a remote session,
    // a virtual display) neither swallows a start nor is swallowed.
    static std::string defaultName(std::string_view session = {});
    // The display session of an X11 display name: "host:N.S" and "host:N" are the same session.
    static std::string displaySession(std::string_view display);
    // Where the socket lives: "velmotv" in $XDG_RUNTIME_DIR, the user's private folder for such
    // things. Without one (an absolute path), "/tmp/velmotv-<uid>": the same for every start of the
    // user on this machine, whatever else its environment says.
    static std::filesystem::path runtimeFolder();

    enum class Claim { First, HandedOver };

    // First: this process now owns the name and should show its window, then watch fd().
    // HandedOver: the running instance has acknowledged `args` (cut to the limits above) and
    // `workingFolder`; this process should end quietly.
    // Throws std::runtime_error, with a reason fit to show the user, when neither happens within a
    // few seconds (the running instance does not answer, it runs as another user, ...) or when the
    // folder cannot be made or is not safe to use (a symbolic link, another user's, open to others).
    Claim claim(const std::vector<std::string>& args, const std::string& workingFolder);

    // The listening socket after claim() returned First, else -1. Readable when hand-overs wait.
    int fd() const { return fd_; }

    // Accepts every waiting connection and returns the hand-overs read from them, in arrival order.
    // Never blocks on an empty queue; a peer that connects and then stalls costs at most a moment
    // before it is dropped. Connections from other users and malformed messages are dropped
    // silently. Empty unless claim() returned First.
    std::vector<HandOver> takePending();

    const std::string& name() const { return name_; }
    // After claim() returned HandedOver: the process that took the hand-over.
    pid_t handedTo() const { return handedTo_; }

private:
    std::string name_;
    int fd_ = -1;
    // While First: the folder, to remove the socket from at the end, and the lock that makes us first.
    int folderFd_ = -1;
    int lockFd_ = -1;
    pid_t handedTo_ = 0;
};

}  // namespace vlm::platform
