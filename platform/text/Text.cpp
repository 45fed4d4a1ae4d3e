/*
 * Converts and inspects text as bytes: ASCII and Latin-1 case folding, splitting and trimming,
 * 32-bit integer parsing, UTF-8 validation and measuring, and conversion between UTF-8,
 * Windows-1252 and little-endian UTF-16. utf8SequenceLength is the one test of what a valid UTF-8
 * sequence is. isValidUtf8, toValidUtf8, utf8ToCp1252, utf8ToUtf16le and, through the first two,
 * appendXmlEscaped all walk text with it. cp1252ToUtf8, utf16leToUtf8 and the XML escaper write
 * code points through appendUtf8. Wherever a text is repaired, bytes that are not valid UTF-8 are
 * read as Windows-1252.
 */
#include "platform/text/Text.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace vlm::text {

std::string asciiUpper(std::string_view s) {
    std::string out(s);
    // Only a to z change. Bytes of 0x80 and above are kept, so UTF-8 sequences pass through
    // untouched.
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string asciiLower(std::string_view s) {
    std::string out(s);
    // Only A to Z change, so UTF-8 sequences stay whole.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string foldCase(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Every mapping keeps the byte count, which iequals relies on. For example, "É" is C3 89
        // and becomes C3 A9 ("é"), while C3 97 (the multiplication sign) and C3 9F stay as they
        // are.
        auto c = static_cast<unsigned char>(s[i]);
        if (c >= 'A' && c <= 'Z') {
            out.push_back(static_cast<char>(c - 'A' + 'a'));
        } else if (c == 0xC3 && i + 1 < s.size()) {
            // U+00C0..U+00DE are C3 80..C3 9E; the lower-case forms are 0x20 higher, except U+00D7 (x).
            auto n = static_cast<unsigned char>(s[i + 1]);
            out.push_back(static_cast<char>(c));
            out.push_back(static_cast<char>(n >= 0x80 && n <= 0x9E && n != 0x97 ? n + 0x20 : n));
            // The second byte is used up here, so it is never read again as a lead byte. A C3 at
            // the very end falls to the plain copy below.
            ++i;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

bool iequals(std::string_view a, std::string_view b) {
    // foldCase never changes the length in bytes, so texts of different lengths cannot match. The
    // byte comparison spares the two folded copies when the texts are already equal.
    if (a.size() != b.size()) return false;
    return a == b || foldCase(a) == foldCase(b);
}

std::vector<std::string_view> splitNonEmpty(std::string_view s, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // The loop runs while start <= size so the piece after the last separator is taken too. For
    // example, "a,,b" split at ',' gives "a" and "b", and an empty text gives no pieces.
    while (start <= s.size()) {
        std::size_t end = s.find(separator, start);
        if (end == std::string_view::npos) end = s.size();
        if (end > start) parts.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

void appendXmlEscaped(std::string& out, std::string_view s) {
    // `repaired` owns the corrected bytes for as long as `s` views them. After this the loop sees
    // only valid UTF-8, so bytes of 0x80 and above belong to whole sequences and can be copied one
    // by one.
    std::string repaired;
    if (!isValidUtf8(s)) s = repaired = toValidUtf8(s);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\t':
                out += "&#9;";
                break;
            case '\n':
                out += "&#10;";
                break;
            case '\r':
                out += "&#13;";
                break;
            case '\0':
                return;  // a text ends at its first NUL, as the tags' rule has it
            default:
                // Reached only for control bytes other than tab, line feed, carriage return and
                // NUL. For example, 0x01 becomes U+F001, written EF 80 81.
                if (static_cast<unsigned char>(c) < 0x20) {
                    // No XML 1.0 document may hold these, not even as references: they take the
                    // private-use form that file names with them have (U+F000 + the code).
                    appendUtf8(out, kPrivateUseCharacters + static_cast<unsigned char>(c));
                } else if (static_cast<unsigned char>(c) == 0xEF && s.substr(i, 2) == "\xEF\xBF" &&
                           i + 2 < s.size() && (s[i + 2] == '\xBE' || s[i + 2] == '\xBF')) {
                    appendUtf8(out, 0xFFFD);  // U+FFFE and U+FFFF are no characters
                    // Together with the loop's ++i, this skips all three bytes EF BF BE or EF BF
                    // BF.
                    i += 2;
                } else {
                    out.push_back(c);
                }
        }
    }
}

std::optional<std::int32_t> parseInt32(std::string_view s) {
    // For example, " +42 " gives 42 and "-7" gives -7. "+-7", "12x", "" and "2147483648" give
    // nothing; the last because from_chars reports it out of range.
    s = trim(s);
    // A plus sign may stand before the digits; from_chars takes only the minus, which must not follow it.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '-') return std::nullopt;
    }
    std::int32_t out = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return out;
}

std::string_view trim(std::string_view s) {
    // Every byte up to 0x20 counts as blank. Bytes of 0x80 and above are kept, so UTF-8 at either
    // end stays whole.
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return 1;
    std::size_t len;
    char32_t cp;
    // C0 and C1 could only start over-long two-byte forms, and F5 to FF only code points past
    // U+10FFFF. So those lead bytes give 0, as do stray continuation bytes 80 to BF.
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4, cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        auto n = static_cast<unsigned char>(s[i + k]);
        if ((n & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (n & 0x3F);
    }
    // Rejects over-long three- and four-byte forms and surrogates. For example, E0 80 80 decodes
    // to 0 and ED A0 80 to U+D800, and both give 0.
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
        return 0;
    return len;
}

bool isValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        // Most of the system's texts are ASCII: step over eight such bytes at a time.
        if (i + 8 <= s.size()) {
            std::uint64_t chunk;
            // memcpy reads the eight bytes with no alignment demand. The mask tests each byte's
            // high bit, which is clear only for ASCII.
            std::memcpy(&chunk, s.data() + i, 8);
            if ((chunk & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        // A chunk holding any non-ASCII byte moves on by one sequence only; the eight-byte test is
        // then tried again from there.
        std::size_t len = utf8SequenceLength(s, i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::size_t utf8Length(std::string_view s) {
    // Counts lead bytes, that is every byte but 10xxxxxx, so in valid UTF-8 each character counts
    // once. For example, "é" (C3 A9) counts 1.
    std::size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

std::string_view utf8Prefix(std::string_view s, std::size_t count) {
    std::size_t i = 0;
    // Stops at the lead byte of character count + 1. For example, "aéb" with count 2 gives "aé"
    // (three bytes), count 0 gives an empty view, and a count past the end gives all of s.
    for (std::size_t seen = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (seen == count) break;
            ++seen;
        }
    }
    return s.substr(0, i);
}

void appendUtf8(std::string& out, char32_t cp) {
    // For example, U+F001 takes the three-byte branch: E0|0xF, 80|0x00 and 80|0x01 give EF 80 81.
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string toValidUtf8(std::string_view bytes) {
    // A valid text comes back as a plain copy. Otherwise, take "caf\xE9": E9 is a three-byte lead
    // with no continuations, so that byte alone goes through Windows-1252 and comes out as C3 A9,
    // giving "café".
    if (isValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t len = utf8SequenceLength(bytes, i);
        if (len == 0) {
            out += cp1252ToUtf8(bytes.substr(i, 1));
            ++i;
        } else {
            out.append(bytes.substr(i, len));
            i += len;
        }
    }
    return out;
}

namespace {
// 0x80..0x9F differ from Latin-1; the five undefined positions keep their C1 code points.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
}  // namespace

std::string cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char ch : bytes) {
        auto c = static_cast<unsigned char>(ch);
        // Bytes 0x80 to 0x9F go through the table, and every other byte is its own code point, as
        // in Latin-1. For example, 0x80 gives U+20AC, written E2 82 AC.
        appendUtf8(out, c >= 0x80 && c <= 0x9F ? kCp1252High[c - 0x80] : c);
    }
    return out;
}

std::optional<std::string> utf8ToCp1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t len = utf8SequenceLength(utf8, i);
        if (len == 0) return std::nullopt;
        // The mask 0xFF >> (len + 1) keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F
        // for three and 0x07 for four.
        char32_t cp = len == 1 ? static_cast<unsigned char>(utf8[i])
                               : static_cast<unsigned char>(utf8[i]) & (0xFF >> (len + 1));
        for (std::size_t k = 1; k < len; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += len;
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out.push_back(static_cast<char>(cp));
            continue;
        }
        // Any other code point must be in the table, and its index gives the byte: U+2026 is entry
        // 5, so 0x85. Code points 0x80 to 0x9F that the table lacks, such as U+0080, have no byte.
        std::size_t k = 0;
        while (k < kCp1252High.size() && kCp1252High[k] != cp) ++k;
        if (k == kCp1252High.size()) return std::nullopt;
        out.push_back(static_cast<char>(0x80 + k));
    }
    return out;
}

std::string utf16leToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](std::size_t i) {
        return static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                     (static_cast<unsigned char>(bytes[i + 1]) << 8));
    };
    // Bytes pair up low then high, and an odd last byte is left out.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t u = unit(i);
        // A high surrogate needs a whole next unit that is a low surrogate. For example, D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600, and i moves four bytes in all.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            char32_t lo = unit(i + 2);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                i += 2;
                continue;
            }
        }
        appendUtf8(out, u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
    }
    return out;
}

std::string utf8ToUtf16le(std::string_view s) {
    std::string out;
    out.reserve(s.size() * 2);
    auto unit = [&out](char32_t u) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    };
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len = utf8SequenceLength(s, i);
        // Each byte that starts no valid sequence becomes one U+FFFD unit, and decoding goes on at
        // the next byte.
        if (len == 0) {
            unit(0xFFFD);
            ++i;
            continue;
        }
        // Decoded with the same lead-byte mask as in utf8ToCp1252.
        char32_t cp = len == 1 ? static_cast<unsigned char>(s[i])
                               : static_cast<unsigned char>(s[i]) & (0xFF >> (len + 1));
        for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        // Above U+FFFF a surrogate pair is written. For example, U+1F600 minus 0x10000 is 0xF600,
        // whose high ten bits 0x3D give D83D and low ten bits 0x200 give DE00.
        if (cp >= 0x10000) {
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unit(cp);
        }
        i += len;
    }
    return out;
}

}  // namespace vlm::text
