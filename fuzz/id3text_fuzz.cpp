// libFuzzer target: the data of an ID3v2 text or comment frame (its encoding byte first) and an ID3v1
// field, decoded as the tag reader decodes them. Whatever the bytes, a text comes out as the library keeps
// texts: UTF-8, no control character but the tab, no U+FFFE or U+FFFF, no byte-order mark or blank in
// front, none at the end, and never more characters than bytes went in. A frame read only in part gives
// the start of what the whole frame gives, so a text cut at the reader's window never ends in a mangled
// character.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "navigator/library/tags/Id3Text.h"
#include "platform/text/Text.h"

namespace {

using namespace vlm;
using namespace vlm::library;

void checkText(std::string_view s, std::size_t bytesIn, bool trimmedInFront) {
    FUZZ_CHECK(text::isValidUtf8(s));
    FUZZ_CHECK(text::utf8Length(s) <= bytesIn);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        FUZZ_CHECK(c >= 0x20 || c == '\t');
        FUZZ_CHECK(s.substr(i, 3) != "\xEF\xBF\xBE" && s.substr(i, 3) != "\xEF\xBF\xBF");
    }
    if (s.empty()) return;
    FUZZ_CHECK(static_cast<unsigned char>(s.back()) > 0x20);
    if (!trimmedInFront) return;
    FUZZ_CHECK(static_cast<unsigned char>(s.front()) > 0x20);
    FUZZ_CHECK(!s.starts_with("\xEF\xBB\xBF"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::bytesOf(data, size);

    const std::string whole = id3text::frameText(bytes, false);
    checkText(whole, size, true);
    checkText(id3text::frameText(bytes, true), size, true);
    checkText(id3text::commentText(bytes, false), size, true);
    checkText(id3text::commentText(bytes, true), size, true);
    checkText(id3text::singleByteText(bytes), size, false);
    if (text::isValidUtf8(bytes)) {
        const std::string cleaned = id3text::clean(bytes);
        checkText(cleaned, size, true);
        FUZZ_CHECK(id3text::clean(cleaned) == cleaned);
    }

    // The frame cut where its last byte says, read as the reader reads a frame longer than its window. Only
    // for UTF-16 and for UTF-8 data: single bytes that are not UTF-8 are read as Windows-1252 byte by byte,
    // and a cut can turn what was UTF-8 into such bytes.
    if (size >= 2) {
        const auto encoding = static_cast<unsigned char>(bytes[0]);
        const bool utf16 = encoding == 1 || encoding == 2;
        if (utf16 || text::isValidUtf8(bytes.substr(1))) {
            const std::size_t cut = 1 + static_cast<unsigned char>(bytes.back()) * (size - 1) / 256;
            const std::string part = id3text::frameText(bytes.substr(0, cut), true);
            FUZZ_CHECK(std::string_view(whole).starts_with(part));
        }
    }
    return 0;
}
