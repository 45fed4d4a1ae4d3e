// The order of texts in the tables' indexes: without regard to case or to the accents of the service's
// languages.
#include <algorithm>
#include <string>
#include <string_view>

#include "navigator/library/table/TableData.h"

namespace vlm::library::detail {

namespace {

// Letters of Latin-1 and Latin Extended-A (the texts of the service's languages) to their base letters.
std::string_view baseLetters(char32_t cp) {
    if (cp >= 0xC0 && cp <= 0xFF) {
        static constexpr std::string_view kLatin1[64] = {
            "a", "a", "a", "a", "a", "a", "ae", "c",        "e", "e", "e", "e", "i", "i", "i",  "i",
            "d", "n", "o", "o", "o", "o", "o",  "\xC3\x97", "o", "u", "u", "u", "u", "y", "th", "ss",
            "a", "a", "a", "a", "a", "a", "ae", "c",        "e", "e", "e", "e", "i", "i", "i",  "i",
            "d", "n", "o", "o", "o", "o", "o",  "\xC3\xB7", "o", "u", "u", "u", "u", "y", "th", "y"};
        return kLatin1[cp - 0xC0];
    }
    switch (cp) {
        case 0x152:
        case 0x153:
            return "oe";
        case 0x160:
        case 0x161:
            return "s";
        case 0x17D:
        case 0x17E:
            return "z";
        case 0x178:
            return "y";
        default:
            return {};
    }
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
            if (std::string_view base = baseLetters(cp); !base.empty()) {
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
