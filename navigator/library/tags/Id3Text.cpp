#include "navigator/library/tags/Id3Text.h"

#include "platform/text/Text.h"

namespace vlm::library::id3text {

namespace {

enum Encoding : unsigned char { kLatin1 = 0, kUtf16 = 1, kUtf16BE = 2, kUtf8 = 3 };

bool isBlankByte(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

// A UTF-8 sequence whose lead byte promises more bytes than are left at the end.
std::string_view withoutSplitTail(std::string_view s) {
    for (std::size_t back = 1; back <= 3 && back <= s.size(); ++back) {
        const auto c = static_cast<unsigned char>(s[s.size() - back]);
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (length > back) s.remove_suffix(back);
        break;
    }
    return s;
}

// A value of single bytes or UTF-8: blanks before it skipped, up to the first NUL.
std::string byteValue(std::string_view s, bool cut) {
    std::size_t from = 0;
    while (from < s.size() && isBlankByte(s[from])) ++from;
    s.remove_prefix(from);
    const std::size_t nul = s.find('\0');
    if (nul != std::string_view::npos)
        s = s.substr(0, nul);
    else if (cut && text::isValidUtf8(withoutSplitTail(s)))
        s = withoutSplitTail(s);
    return text::toValidUtf8(s);
}

// A UTF-16 value: its byte-order mark (or the order given), blank units before it skipped, up to the
// NUL unit. at moves past the NUL unit.
std::string utf16Value(std::string_view s, std::size_t& at, bool bigEndian, bool cut) {
    auto unit = [&](std::size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(s[i]), b = static_cast<unsigned char>(s[i + 1]);
        return bigEndian ? (a << 8) | b : (b << 8) | a;
    };
    if (at + 1 < s.size()) {
        const char32_t mark =
            (static_cast<unsigned char>(s[at]) << 8) | static_cast<unsigned char>(s[at + 1]);
        if (mark == 0xFFFE || mark == 0xFEFF) {
            bigEndian = mark == 0xFEFF;
            at += 2;
        }
    }
    while (at + 1 < s.size() && unit(at) != 0 && unit(at) <= 32) at += 2;
    std::string out;
    while (at + 1 < s.size()) {
        char32_t u = unit(at);
        at += 2;
        if (u == 0) return out;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (at + 1 < s.size() && unit(at) >= 0xDC00 && unit(at) <= 0xDFFF) {
                u = 0x10000 + ((u - 0xD800) << 10) + (unit(at) - 0xDC00);
                at += 2;
            } else if (cut && at + 1 >= s.size()) {
                break;  // its other half lies beyond what was read
            } else {
                u = 0xFFFD;
            }
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            u = 0xFFFD;
        }
        text::appendUtf8(out, u);
    }
    at = s.size();
    return out;
}

// One value of the encoding starting at `at`, which then points past it and its NUL.
std::string value(std::string_view s, std::size_t& at, unsigned char encoding, bool cut) {
    if (encoding == kUtf16 || encoding == kUtf16BE) return utf16Value(s, at, encoding == kUtf16BE, cut);
    const std::string_view rest = s.substr(at < s.size() ? at : s.size());
    const std::size_t nul = rest.find('\0');
    at = nul == std::string_view::npos ? s.size() : at + nul + 1;
    return byteValue(rest, cut);
}

}  // namespace

std::string clean(std::string_view utf8, bool bothEnds) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x20) {
            if (c == '\t') out.push_back('\t');
            ++i;
            continue;
        }
        // U+FFFE and U+FFFF are EF BF BE and EF BF BF; a byte-order mark at the start is EF BB BF. Blanks
        // before the mark do not keep it: they go too, and it would be the text's first character.
        if (c == 0xEF && i + 2 < utf8.size()) {
            const auto b1 = static_cast<unsigned char>(utf8[i + 1]),
                       b2 = static_cast<unsigned char>(utf8[i + 2]);
            const bool atStart = out.find_first_not_of(" \t") == std::string::npos;
            if ((b1 == 0xBF && (b2 == 0xBE || b2 == 0xBF)) || (atStart && b1 == 0xBB && b2 == 0xBF)) {
                i += 3;
                continue;
            }
        }
        out.push_back(utf8[i++]);
    }
    if (bothEnds) return std::string(text::trim(out));
    while (!out.empty() && isBlankByte(out.back())) out.pop_back();
    return out;
}

std::string frameText(std::string_view data, bool cut) {
    if (data.empty()) return {};
    const auto encoding = static_cast<unsigned char>(data[0]);
    std::size_t at = 1;
    if (encoding == kUtf16 || encoding == kUtf16BE) {
        // The first value that says something, as for the single-byte encodings, whose blanks and NULs
        // before it are passed over.
        while (at + 1 < data.size())
            if (std::string v = clean(utf16Value(data, at, encoding == kUtf16BE, cut)); !v.empty()) return v;
        return {};
    }
    return clean(byteValue(data.substr(1), cut));
}

std::string commentText(std::string_view data, bool cut) {
    if (data.size() <= 4) return {};
    const auto encoding = static_cast<unsigned char>(data[0]);
    std::size_t at = 4;
    value(data, at, encoding, cut);  // the short description
    if (at >= data.size()) {
        // No end to the description: what follows the language is taken as the comment.
        at = 4;
        if (encoding != kUtf16 && encoding != kUtf16BE) return clean(byteValue(data.substr(4), cut));
    }
    return clean(value(data, at, encoding, cut));
}

std::string singleByteText(std::string_view bytes) {
    return clean(text::toValidUtf8(bytes), false);
}

}  // namespace vlm::library::id3text
