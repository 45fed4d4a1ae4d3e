#pragma once
// One navigator per executable name and user. The first start owns an abstract Unix socket; a later
// start hands its working folder and arguments over through it and ends, so that the user's second
// click lands in the window that is already open instead of opening another one.
//
// Abstract sockets (name starting with a NUL byte) are the reason this needs no lock file: bind()
// decides atomically who is first, and the name disappears with the process that holds it, so a
// crashed navigator leaves nothing stale behind. They have no file permissions either, which is why
// both sides check the other's user id.

#include <sys/types.h>
#include <cstddef>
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

    // `name` is the socket's name without the leading NUL byte; at most 107 bytes, not empty
    // (std::invalid_argument otherwise).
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

    enum class Claim { First, HandedOver };

    // First: this process now owns the name and should show its window, then watch fd().
    // HandedOver: the running instance has acknowledged `args` (cut to the limits above) and
    // `workingFolder`; this process should end quietly.
    // Throws std::runtime_error, with a reason fit to show the user, when neither happens within a
    // few seconds (the running instance does not answer, the name is held by another user, ...).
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
    pid_t handedTo_ = 0;
};

}  // namespace vlm::platform
