#pragma once
// IR receivers run by lircd. lircd hands every client of its socket each button it decodes as one
// line, "<code> <repeat> <button> <remote>" (code and repeat in hex, repeat 0 for the press and
// counting up while the button is held); the buttons become commands through their table and take
// the remote's route. lircd may start after the navigator, restart, or never be there: the socket is
// tried again every second, quietly, and its absence is said once in the trace log.

#include <glib.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "navigator/shell/MediaKeys.h"
#include "platform/Trace.h"

namespace vlm::shell {

struct LircButton {
    std::uint32_t repeat = 0;
    std::string button;
    std::string remote;
};

// One line of lircd's (without its line end); nothing for a line that is not a button.
std::optional<LircButton> parseLircLine(std::string_view line);

// The socket a person's lircd listens on: LIRC_SOCKET_PATH when set, else lircd's own default.
std::string lircSocketPath();

class LircInput {
public:
    struct Host {
        platform::TraceFn trace;
        std::function<void(int code)> command;
    };
    // `repeatDelay`: how many of a held button's repeats pass before it repeats, so that a short
    // press, which a remote often sends with a repeat or two, moves once.
    LircInput(CommandTable buttons, std::uint32_t repeatDelay, std::string socketPath, Host host);
    ~LircInput();
    LircInput(const LircInput&) = delete;
    LircInput& operator=(const LircInput&) = delete;

    bool connected() const { return fd_ >= 0; }
    // What a line of lircd's asks for: a command, or nothing (unknown button, a repeat that waits,
    // a command that acts once per press).
    std::optional<int> commandFor(const LircButton& button) const;

private:
    bool connect();
    void disconnect();
    void scheduleRetry();
    static gboolean onReadable(gint fd, GIOCondition condition, gpointer self);
    static gboolean onRetry(gpointer self);
    void readLines();
    void handleLine(std::string_view line);
    void trace(const std::string& line) const {
        if (host_.trace) host_.trace(line);
    }

    CommandTable buttons_;
    std::uint32_t repeatDelay_;
    std::string path_;
    Host host_;
    int fd_ = -1;
    guint watch_ = 0;
    guint retry_ = 0;
    bool inReply_ = false;  // between BEGIN and END: lircd answering a command, not a button
    std::string pending_;   // the start of a line not yet complete
};

}  // namespace vlm::shell
