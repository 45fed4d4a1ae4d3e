#include "navigator/shell/TraceLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string_view>
#include <utility>

#include "platform/fs/HostFiles.h"

namespace vlm::shell {

TraceLog::TraceLog(const platform::DriveMap& drives, Clock clock)
    : drives_(drives), clock_(std::move(clock)) {}

std::filesystem::path TraceLog::hostFile() const {
    auto host = drives_.toHost(fileName_);
    if (!host) throw TraceLogError("the trace log file \"" + fileName_ + "\" is not on a known drive");
    return *host;
}

namespace {

// Text in a line can come from pages (script errors, delphi_AddLog): a line break in it would start
// what reads as a line of the navigator's own, so every kind of line break is written out instead.
constexpr std::pair<std::string_view, std::string_view> kLineBreaks[] = {{"\n", "\\n"},
                                                                         {"\r", "\\r"},
                                                                         {"\v", "\\v"},
                                                                         {"\f", "\\f"},
                                                                         {"\xC2\x85", "\\u0085"},
                                                                         {"\xE2\x80\xA8", "\\u2028"},
                                                                         {"\xE2\x80\xA9", "\\u2029"}};

// The other C0 controls and DEL are written out too, as "\x" and two hexadecimal digits: some readers
// end lines at FS, GS and RS, others stop at a NUL, and an escape sequence drives the terminal that
// shows the file. Bytes from 0x80 up are left alone, so UTF-8 text arrives unchanged.
bool isControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

void appendOnOneLine(std::string& line, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto& [lineBreak, written] : kLineBreaks) {
            if (text.substr(i).starts_with(lineBreak)) {
                line += written;
                i += lineBreak.size();
                replaced = true;
                break;
            }
        }
        if (replaced) continue;
        const auto c = static_cast<unsigned char>(text[i++]);
        if (isControl(c)) {
            line += "\\x";
            line += kHex[c >> 4];
            line += kHex[c & 0x0F];
        } else {
            line += static_cast<char>(c);
        }
    }
}

}  // namespace

std::string TraceLog::formatLine(std::string_view text) const {
    std::time_t t = std::chrono::system_clock::to_time_t(clock_());
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%d/%m/%Y %H:%M:%S", &tm);
    std::string line = "[" + std::to_string(lineCounter_) + "] " + stamp + " - ";
    appendOnOneLine(line, text);
    return line;
}

void TraceLog::create() {
    lineCounter_ = 1;
    auto host = drives_.toHost(fileName_);
    if (!host) return;
    ::unlink(host->c_str());
    if (logOn_) {
        int fd = ::open(host->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) ::close(fd);
    }
}

void TraceLog::LogWrite(std::string_view text) {
    if (!logOn_) return;
    std::string line = formatLine(text);
    lines_.push_back(line);
    if (listener_) listener_(line);
    // Counted before the file is written: a failing file must not freeze the numbering.
    lineCounter_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(lineCounter_) + 1u);
    if (!saveToDisk_) return;

    std::filesystem::path file = hostFile();
    int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        struct stat st {};
        if (::lstat(file.c_str(), &st) == 0 || err != ENOENT)
            throw TraceLogError("cannot open the trace log \"" + fileName_ + "\": " + std::strerror(err));
        fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            throw TraceLogError("cannot create the trace log \"" + fileName_ + "\": " + std::strerror(errno));
    }
    line.push_back('\n');
    ssize_t written = ::write(fd, line.data(), line.size());
    int err = errno;
    ::close(fd);
    if (written != static_cast<ssize_t>(line.size()))
        throw TraceLogError("cannot write the trace log \"" + fileName_ +
                            "\": " + (written < 0 ? std::strerror(err) : "short write"));
}

void TraceLog::clear() {
    lines_.clear();
    lineCounter_ = 1;
}

void TraceLog::save() const {
    std::string content;
    for (const auto& line : lines_) content.append(line).push_back('\n');
    try {
        fs::writeFileAtomically(hostFile(), content);
    } catch (const std::exception&) {
        throw TraceLogError(std::string(kSaveFailedMessage));
    }
}

}  // namespace vlm::shell
