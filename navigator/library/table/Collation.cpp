// The order of texts in the tables' indexes: without regard to case or to the accents of the service's
// languages.
#include <algorithm>
#include <string>
#include <string_view>

#include "navigator/library/table/TableData.h"

namespace vlm::library::detail {

namespace {

// Letters of Latin-1 and Latin Extended-A to their base letters.
std::string_view baseLetters(char32_t cp) {
    if (cp >= 0xC0 && cp <= 0xFF) {
        static constexpr std::string_view kLatin1[64] = {
            "a", "a", "a", "a", "a", "a", "ae", "c",        "e", "e", "e", "e", "i", "i", "i",  "i",
            "d", "n", "o", "o", "o", "o", "o",  "\xC3\x97", "o", "u", "u", "u", "u", "y", "th", "ss",
            "a", "a", "a", "a", "a", "a", "ae", "c",        "e", "e", "e", "e", "i", "i", "i",  "i",
            "d", "n", "o", "o", "o", "o", "o",  "\xC3\xB7", "o", "u", "u", "u", "u", "y", "th", "y"};
        return kLatin1[cp - 0xC0];
    }
    if (cp >= 0x100 && cp <= 0x17F) {
        // Latin Extended-A, two code points a letter mostly (capital, small): Polish, Czech, Hungarian,
        // Turkish, Romanian names sort beside the letters they are made from ("Ł" beside "L").
        static constexpr std::string_view kExtendedA[128] = {
            "a", "a", "a",  "a",  "a", "a", "c", "c", "c", "c", "c", "c", "c", "c", "d", "d",   // 0100
            "d", "d", "e",  "e",  "e", "e", "e", "e", "e", "e", "e", "e", "g", "g", "g", "g",   // 0110
            "g", "g", "g",  "g",  "h", "h", "h", "h", "i", "i", "i", "i", "i", "i", "i", "i",   // 0120
            "i", "i", "ij", "ij", "j", "j", "k", "k", "k", "l", "l", "l", "l", "l", "l", "l",   // 0130
            "l", "l", "l",  "n",  "n", "n", "n", "n", "n", "n", "n", "n", "o", "o", "o", "o",   // 0140
            "o", "o", "oe", "oe", "r", "r", "r", "r", "r", "r", "s", "s", "s", "s", "s", "s",   // 0150
            "s", "s", "t",  "t",  "t", "t", "t", "t", "u", "u", "u", "u", "u", "u", "u", "u",   // 0160
            "u", "u", "u",  "u",  "w", "w", "y", "y", "y", "z", "z", "z", "z", "z", "z", "s"};  // 0170
        return kExtendedA[cp - 0x100];
    }
    return {};
}

// Accents written as marks after their letter (a decomposed "É"): they count for nothing, as the
// accents of composed letters do.
bool combiningMark(char32_t cp) {
    return cp >= 0x300 && cp <= 0x36F;
}

}  // namespace

std::string collationKey(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c));
            ++i;
            continue;
        }
        std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (len == 2 && i + 1 < s.size()) {
            char32_t cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
            if (std::string_view base = baseLetters(cp); !base.empty() || combiningMark(cp)) {
                out.append(base);
                i += 2;
                continue;
            }
        }
        out.append(s.substr(i, std::min(len, s.size() - i)));
        i += len;
    }
    return out;
}

}  // namespace vlm::library::detail
