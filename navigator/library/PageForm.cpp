/*
 * Converts library text between its stored form, where an apostrophe is kept as the multi-byte
 * middle dot, and what pages receive: plain apostrophes, backslash-escaped script text, or paths
 * with forward slashes. Windows-form file names are cut at their last backslash or colon, so
 * folder and name concatenate back to the input. Durations are read from stored decimal text and
 * written in three formats that share one minutes/seconds/milliseconds split, with join placing a
 * colon only between non-empty parts.
 */
#include "navigator/library/PageForm.h"

#include <algorithm>

#include <charconv>

#include "platform/text/Text.h"

namespace vlm::library {

namespace {

// Middle dots back to apostrophes (and, in paths, "\" to "/"); then every backslash and every apostrophe
// gets a backslash, the rule the page's side undoes, so that any text comes back as it was stored.
std::string encode(std::string_view stored, bool path) {
    std::string out;
    out.reserve(stored.size() + 8);
    for (std::size_t i = 0; i < stored.size(); ++i) {
        char c = stored[i];
        // The middle dot spans several bytes, so it is matched whole and i skips its remaining
        // bytes; substr clamps at the end, so a cut-off sequence just fails the compare.
        if (stored.substr(i, kMiddleDot.size()) == kMiddleDot) {
            c = '\'';
            i += kMiddleDot.size() - 1;
        } else if (c == '\\' && path) {
            // Turned before escaping, so a path's separators come out as a bare "/": stored
            // C:\It·s gives C:/It\'s through pagePath and C:\\It\'s through pageForm.
            c = '/';
        }
        if (c == '\'' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

// Parts joined by ":" (only between two parts that are there).
void join(std::string& out, const std::string& part) {
    if (part.empty()) return;
    if (!out.empty()) out.push_back(':');
    out += part;
}

struct Split {
    std::int64_t minutes, seconds, millis;
};

// Whole minutes are not folded into days: an album of more than a day still shows all its minutes.
Split split(std::int64_t ms) {
    if (ms < 0) ms = 0;
    // Example: 185250 ms gives 3 minutes, 5 seconds and 250 ms; 90000000 ms gives 1500 minutes.
    return {ms / 60000, ms / 1000 % 60, ms % 1000};
}

}  // namespace

std::string storedForm(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 4);
    // A middle dot already in the text passes through unchanged and so reads back as an
    // apostrophe, which is why unreachableName refuses such names.
    for (char c : text) {
        if (c == '\'')
            out += kMiddleDot;
        else
            out.push_back(c);
    }
    return out;
}

std::string withApostrophes(std::string_view stored) {
    std::string out;
    out.reserve(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (stored.substr(i, kMiddleDot.size()) == kMiddleDot) {
            out.push_back('\'');
            i += kMiddleDot.size() - 1;
        } else {
            out.push_back(stored[i]);
        }
    }
    return out;
}

std::optional<std::string> unreachableName(std::string_view name) {
    if (name.find(kMiddleDot) != std::string_view::npos)
        return "its middle dot reads as an apostrophe in pages";
    if (!name.empty() && (text::trim(name).size() != name.size()))
        return "the blank at its end or start is not kept by the library";
    return std::nullopt;
}

std::vector<std::string_view> splitAtMiddleDots(std::string_view s) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t dot = s.find(kMiddleDot);
        parts.push_back(s.substr(0, dot));
        if (dot == std::string_view::npos) return parts;
        s.remove_prefix(dot + kMiddleDot.size());
    }
}

std::string_view fileExtension(std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    const std::size_t delimiter = fileName.find_last_of("\\:");
    // A dot before the last separator belongs to a folder: C:\my.dir\file has no extension, while
    // C:\a\b.mp3 gives .mp3.
    if (dot == std::string_view::npos || (delimiter != std::string_view::npos && dot < delimiter)) return {};
    return fileName.substr(dot);
}

std::string_view fileNameOf(std::string_view fileName) {
    const std::size_t delimiter = fileName.find_last_of("\\:");
    return delimiter == std::string_view::npos ? fileName : fileName.substr(delimiter + 1);
}

std::string fileFolder(std::string_view fileName) {
    return std::string(fileName.substr(0, fileName.size() - fileNameOf(fileName).size()));
}

std::string forwardSlashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string pageForm(std::string_view stored) {
    return encode(stored, false);
}
std::string pagePath(std::string_view stored) {
    return encode(stored, true);
}

std::int64_t durationMilliseconds(std::string_view stored) {
    stored = text::trim(stored);
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(stored.data(), stored.data() + stored.size(), v);
    // The whole trimmed text must be the number: " 1200 " gives 1200, while "12s", "" or a value
    // past the 64-bit range give 0.
    return ec == std::errc() && p == stored.data() + stored.size() && !stored.empty() ? v : 0;
}

std::string mediaDuration(std::int64_t ms) {
    Split s = split(ms);
    // 185250 gives "3:05", 45000 gives "45" and 0 gives "00".
    std::string out = s.minutes ? std::to_string(s.minutes) + ":" : std::string();
    if (s.seconds < 10) out.push_back('0');
    return out + std::to_string(s.seconds);
}

std::string shortDuration(std::int64_t ms) {
    Split s = split(ms);
    std::string out;
    // Zero parts are dropped before joining: 185250 gives "3:5", 180000 gives "3", and anything
    // under a second gives "".
    join(out, s.minutes ? std::to_string(s.minutes) : std::string());
    join(out, s.seconds ? std::to_string(s.seconds) : std::string());
    return out;
}

std::string albumDuration(std::int64_t ms) {
    std::string out = shortDuration(ms);
    // 185250 gives "3:5:250"; 250 alone gives "250", since join adds no colon after an empty text.
    join(out, split(ms).millis ? std::to_string(split(ms).millis) : std::string());
    return out;
}

}  // namespace vlm::library
