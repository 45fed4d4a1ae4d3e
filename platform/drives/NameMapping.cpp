/*
 * Converts single names between host bytes and their Windows form, one character or byte at a
 * time. windowsNameOf replaces forbidden ASCII characters with a private-use character and copies
 * valid UTF-8 unchanged. It escapes byte by byte both bytes that are not UTF-8 and sequences
 * already in the private-use range. hostNameOf recognises those three-byte private-use sequences,
 * restores the byte each stands for, and copies everything else as it is.
 */
#include "platform/drives/NameMapping.h"

#include "platform/text/Text.h"

namespace vlm::platform {

namespace {

constexpr char32_t kMappedCharacters = text::kPrivateUseCharacters;  // + the character's code
constexpr char32_t kMappedBytes = 0xF100;                            // + the byte

bool needsMapping(unsigned char c) {
    switch (c) {
        case '\\':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|':
            return true;
        default:
            // Control characters 0x00 to 0x1F are mapped as well.
            return c < 0x20;
    }
}

// U+F000 to U+F1FF, which stand for what the Windows form cannot carry: EF 80 80 to EF 87 BF.
bool mappedRange(std::string_view sequence) {
    // Checks the lead byte and the first continuation byte only; hostNameOf checks the third byte
    // itself.
    return sequence.size() == 3 && static_cast<unsigned char>(sequence[0]) == 0xEF &&
           static_cast<unsigned char>(sequence[1]) >= 0x80 && static_cast<unsigned char>(sequence[1]) <= 0x87;
}

}  // namespace

std::string windowsNameOf(std::string_view hostName) {
    std::string out;
    out.reserve(hostName.size());
    for (std::size_t i = 0; i < hostName.size();) {
        const auto c = static_cast<unsigned char>(hostName[i]);
        if (c < 0x80 && needsMapping(c)) {
            // For example, ':' (0x3A) becomes U+F03A, written as EF 80 BA.
            text::appendUtf8(out, kMappedCharacters + c);
            ++i;
        } else if (const std::size_t length = text::utf8SequenceLength(hostName, i);
                   length > 0 && !mappedRange(hostName.substr(i, length))) {
            out.append(hostName.substr(i, length));
            i += length;
        } else if (length > 0) {
            // A host name may hold the mapped characters themselves: their bytes are mapped one by one,
            // so that no two host names share a Windows form.
            for (std::size_t k = 0; k < length; ++k)
                text::appendUtf8(out, kMappedBytes + static_cast<unsigned char>(hostName[i + k]));
            i += length;
        } else {
            // This is the case where utf8SequenceLength found no valid sequence. A lone Latin-1
            // byte 0xE9 becomes U+F1E9, written as EF 87 A9.
            text::appendUtf8(out, kMappedBytes + c);
            ++i;
        }
    }
    return out;
}

std::string hostNameOf(std::string_view windowsName) {
    std::string out;
    out.reserve(windowsName.size());
    for (std::size_t i = 0; i < windowsName.size();) {
        if (mappedRange(windowsName.substr(i, 3))) {
            const auto b1 = static_cast<unsigned char>(windowsName[i + 1]);
            const auto b2 = static_cast<unsigned char>(windowsName[i + 2]);
            if ((b2 & 0xC0) == 0x80) {
                // For example, EF 80 BA gives 0xF000 + (0x00 << 6) + 0x3A = 0xF03A.
                const char32_t cp = 0xF000 + ((b1 & 0x3Fu) << 6) + (b2 & 0x3Fu);
                // Only a character that windowsNameOf itself maps is restored. A private-use
                // character standing for any other character is copied unchanged by the fallback
                // below.
                if (cp < kMappedBytes && needsMapping(static_cast<unsigned char>(cp - kMappedCharacters)) &&
                    cp - kMappedCharacters < 0x80) {
                    out.push_back(static_cast<char>(cp - kMappedCharacters));
                    i += 3;
                    continue;
                }
                // Byte escapes are restored only for the bytes 0x80 to 0xFF. EF 87 A9 gives
                // 0xF1E9, which becomes the byte 0xE9.
                if (cp >= kMappedBytes + 0x80 && cp <= kMappedBytes + 0xFF) {
                    out.push_back(static_cast<char>(cp - kMappedBytes));
                    i += 3;
                    continue;
                }
            }
        }
        out.push_back(windowsName[i++]);
    }
    return out;
}

}  // namespace vlm::platform
