/*
 * Takes remote-control button presses from lircd's Unix socket and turns them into navigator
 * commands passed to host_.command. The socket is non-blocking and watched on the GLib main loop.
 * Whenever it is missing or lost, a one-second timer keeps trying to reconnect. Incoming bytes
 * collect in pending_ and are cut into lines. Reply blocks between BEGIN and END are skipped, and
 * each remaining line is parsed into code, repeat count, button and remote, then mapped through
 * the command table with held-button filtering. fd_ of -1 and source ids of 0 mean "none", and
 * every path that closes or removes them resets them to those values.
 */
#include "navigator/shell/LircInput.h"

#include <glib-unix.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/x11/NavigatorMessages.h"

namespace vlm::shell {

namespace {

constexpr guint kRetryMs = 1000;
// A line of lircd's is some fifty bytes; anything far longer is not lircd talking.
constexpr size_t kLongestLine = 1024;

// Runs of spaces and tabs are collapsed and no empty words are produced: "a  b\t" gives {"a",
// "b"}.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
        if (end > at) out.push_back(line.substr(at, end - at));
        at = end;
    }
    return out;
}

bool hex(std::string_view text, std::uint64_t& value) {
    // The whole text must be hex digits, with no prefix or trailing characters: "f40bf0" parses,
    // "1g" does not.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

// Accepts exactly four words, both leading ones in hex, with a repeat count that fits in 32 bits.
// The code word is only validated, not kept. A trailing '\r' is removed first.
std::optional<LircButton> parseLircLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string_view> w = words(line);
    std::uint64_t code = 0, repeat = 0;
    if (w.size() != 4 || !hex(w[0], code) || !hex(w[1], repeat) || repeat > UINT32_MAX) return std::nullopt;
    return LircButton{static_cast<std::uint32_t>(repeat), std::string(w[2]), std::string(w[3])};
}

std::string lircSocketPath() {
    const char* set = std::getenv("LIRC_SOCKET_PATH");
    // An empty variable is treated as unset.
    return set != nullptr && *set != '\0' ? set : "/var/run/lirc/lircd";
}

LircInput::LircInput(CommandTable buttons, std::uint32_t repeatDelay, std::string socketPath, Host host)
    : buttons_(std::move(buttons)),
      repeatDelay_(repeatDelay),
      path_(std::move(socketPath)),
      host_(std::move(host)) {
    // Having no lircd at start is not an error: it is traced and retried every second.
    if (!connect()) {
        trace("TnavForm.Lirc : no lircd at " + path_ + ", its buttons will work once it is there");
        scheduleRetry();
    }
}

LircInput::~LircInput() {
    disconnect();
    if (retry_ != 0) g_source_remove(retry_);
}

std::optional<int> LircInput::commandFor(const LircButton& button) const {
    const std::optional<int> code = buttons_.command(button.button);
    if (!code) return std::nullopt;
    // A first press (repeat 0) passes whenever the button is mapped. Held presses pass only for
    // commands that repeat when held, and only from repeatDelay_ on: with a delay of 3, repeats 1
    // and 2 are dropped and 3 onward pass.
    if (button.repeat == 0) return code;
    if (!navigatorwindow::repeatsWhenHeld(*code) || button.repeat < repeatDelay_) return std::nullopt;
    return code;
}

bool LircInput::connect() {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path plus its terminating NUL must fit in sun_path, hence >=; the memcpy copies that NUL
    // too.
    if (path_.empty() || path_.size() >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
    // Non-blocking, so readLines can drain the socket until EAGAIN without stalling the main loop.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return false;
    }
    fd_ = fd;
    // A new connection starts with empty line state, so leftovers from a lost connection do not
    // join its lines.
    inReply_ = false;
    pending_.clear();
    watch_ = g_unix_fd_add(fd_, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                           &LircInput::onReadable, this);
    trace("TnavForm.Lirc : connected to " + path_);
    return true;
}

void LircInput::disconnect() {
    if (watch_ != 0) g_source_remove(watch_);
    watch_ = 0;
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

void LircInput::scheduleRetry() {
    // At most one retry timer exists at a time.
    if (retry_ == 0) retry_ = g_timeout_add(kRetryMs, &LircInput::onRetry, this);
}

gboolean LircInput::onRetry(gpointer self) {
    auto* input = static_cast<LircInput*>(self);
    // The timer keeps firing until a connection succeeds. retry_ is cleared before the source is
    // removed by the return.
    if (!input->connect()) return G_SOURCE_CONTINUE;
    input->retry_ = 0;
    return G_SOURCE_REMOVE;
}

gboolean LircInput::onReadable(gint, GIOCondition, gpointer self) {
    auto* input = static_cast<LircInput*>(self);
    input->readLines();
    // readLines sets fd_ to -1 on end of stream or an error. The watch dies with this return, so
    // watch_ is zeroed rather than removed again later.
    if (input->fd_ >= 0) return G_SOURCE_CONTINUE;
    // lircd went away (a restart, say): the source is gone with this return.
    input->watch_ = 0;
    input->scheduleRetry();
    return G_SOURCE_REMOVE;
}

void LircInput::readLines() {
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            pending_.append(buffer, static_cast<size_t>(n));
            // Whole lines out first: a command may run the main loop while the next one waits.
            std::vector<std::string> lines;
            size_t start = 0;
            // For pending "A\nB\npar", lines A and B are taken and "par" waits for the next read.
            for (size_t end; (end = pending_.find('\n', start)) != std::string::npos; start = end + 1)
                lines.push_back(pending_.substr(start, end - start));
            pending_.erase(0, start);
            // An unterminated remainder longer than any lircd line is discarded.
            if (pending_.size() > kLongestLine) pending_.clear();
            for (const std::string& line : lines) handleLine(line);
            // If the socket was closed by the time the lines were handled, reading stops here.
            if (fd_ < 0) return;
            continue;
        }
        // EAGAIN means the socket is drained and EINTR retries. End of stream or any other error
        // closes the socket and sets fd_ to -1, which makes onReadable schedule a reconnection.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n < 0 && errno == EINTR) continue;
        trace("TnavForm.Lirc : lircd closed its socket, waiting for it");
        close(fd_);
        fd_ = -1;
        return;
    }
}

void LircInput::handleLine(std::string_view line) {
    // Over-long lines are ignored.
    if (line.size() > kLongestLine) return;
    // lircd's answers and broadcasts (SIGHUP when it reloads) come between BEGIN and END.
    if (line == "BEGIN") inReply_ = true;
    if (inReply_) {
        if (line == "END") inReply_ = false;
        return;
    }
    const std::optional<LircButton> button = parseLircLine(line);
    if (!button) return;
    const std::optional<int> code = commandFor(*button);
    if (!code) return;
    // The trace marks held presses so repeats can be told from first presses.
    trace("TnavForm.Lirc : " + button->button + (button->repeat > 0 ? " (held)" : ""));
    if (host_.command) host_.command(*code);
}

}  // namespace vlm::shell
