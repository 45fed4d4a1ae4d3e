#include "navigator/library/M3u.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/text/Text.h"

namespace vlm::library {

namespace {

bool isDriveAbsolute(std::string_view s) {
    return s.size() >= 3 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':' &&
           (s[2] == '\\' || s[2] == '/');
}

// "C:\a\.\b\..\c" becomes "C:\a\c"; ".." never climbs above the root.
std::string normalise(std::string_view root, std::string_view rest) {
    std::vector<std::string> parts;
    for (std::string_view p : text::splitNonEmpty(rest, '\\')) {
        if (p == ".") continue;
        if (p == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.emplace_back(p);
    }
    std::string out(root);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out.push_back('\\');
        out += parts[i];
    }
    return out;
}

std::string backslashed(std::string_view s) {
    std::string out(s);
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

}  // namespace

std::vector<std::string> readM3u(std::string_view bytes) {
    std::string utf8;
    if (bytes.substr(0, 2) == "\xFF\xFE") {
        utf8 = text::utf16leToUtf8(bytes.substr(2));
    } else {
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
        // A file that is not UTF-8 was written in the code page older players use.
        utf8 = text::isValidUtf8(bytes) ? std::string(bytes) : text::cp1252ToUtf8(bytes);
    }
    std::replace(utf8.begin(), utf8.end(), '\0', ' ');

    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '\r' && utf8[i] != '\n') continue;
        lines.emplace_back(utf8, start, i - start);
        if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < utf8.size()) lines.emplace_back(utf8, start);
    return lines;
}

std::string writeM3u(const std::vector<std::string>& lines) {
    std::string body;
    for (const std::string& line : lines) {
        std::string one = text::toValidUtf8(line);
        std::replace_if(
            one.begin(), one.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
        body += one;
        body += "\r\n";
    }
    // The code page older players read, unless its bytes would read back as something else: as UTF-8
    // ("NÃ¢ture" is the bytes of "Nâture"), or as a byte-order mark at the start ("ï»¿", "ÿþ", "þÿ").
    if (auto narrow = text::utf8ToCp1252(body)) {
        const bool ascii =
            std::all_of(narrow->begin(), narrow->end(), [](char c) { return (c & 0x80) == 0; });
        const bool readsAsUtf8 = !ascii && text::isValidUtf8(*narrow);
        const bool readsAsMark = narrow->starts_with("\xEF\xBB\xBF") || narrow->starts_with("\xFF\xFE") ||
                                 narrow->starts_with("\xFE\xFF");
        if (!readsAsUtf8 && !readsAsMark) return *narrow;
    }
    return "\xEF\xBB\xBF" + body;
}

std::string m3uEntryName(std::string_view line, std::string_view playListFile,
                         const platform::DriveMap& drives) {
    const std::string_view t = text::trim(line);
    if (t.empty() || t.front() == '#' || t.size() > kLongestM3uName) return {};
    if (t.find("://") != std::string_view::npos) return std::string(t);
    if (isDriveAbsolute(t)) return backslashed(t);
    if (t.substr(0, 2) == "\\\\") return std::string(t);  // a network share: nothing to resolve
    if (t.front() == '/') {
        // Other players on this system write host paths; the library knows files by their drive names.
        const std::filesystem::path host = std::filesystem::path(t).lexically_normal();
        auto windows = drives.toWindows(host);
        return windows ? *windows : std::string(t);
    }
    const std::string list = backslashed(playListFile);
    if (t.front() == '\\') {
        // Rooted without a drive: the play list's own drive.
        return isDriveAbsolute(list) ? normalise(list.substr(0, 3), backslashed(t)) : std::string(t);
    }
    const std::size_t slash = list.rfind('\\');
    if (!isDriveAbsolute(list) || slash == std::string::npos) return backslashed(t);
    const std::string folder = slash > 3 ? list.substr(3, slash - 3) + "\\" : std::string();
    return normalise(list.substr(0, 3), folder + backslashed(t));
}

}  // namespace vlm::library
