// libFuzzer target: any bytes as a host file name, mapped to its Windows form and back, as the drive map
// does for every name it shows a page and every name a page hands back. The Windows form is UTF-8 without a
// character Windows names cannot carry, and the way back gives the same bytes: no two host names share a
// Windows form. A name that is already a Windows name without the private-use characters the mapping uses
// stays as it is both ways.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "platform/drives/NameMapping.h"
#include "platform/text/Text.h"

namespace {

using namespace vlm;

bool forbiddenInWindowsNames(unsigned char c) {
    return c < 0x20 || std::string_view("\\:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos;
}

// U+F000 to U+F1FF: EF 80 80 to EF 87 BF.
bool holdsMappedRange(std::string_view s) {
    for (std::size_t i = 0; i + 1 < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) == 0xEF && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(s[i + 1]) <= 0x87)
            return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view host = fuzz::bytesOf(data, size);
    const std::string windows = platform::windowsNameOf(host);
    FUZZ_CHECK(text::isValidUtf8(windows));
    for (char c : windows) FUZZ_CHECK(!forbiddenInWindowsNames(static_cast<unsigned char>(c)));
    FUZZ_CHECK(platform::hostNameOf(windows) == host);

    bool plain = text::isValidUtf8(host) && !holdsMappedRange(host);
    for (char c : host) plain = plain && !forbiddenInWindowsNames(static_cast<unsigned char>(c));
    if (plain) {
        FUZZ_CHECK(windows == host);
        FUZZ_CHECK(platform::hostNameOf(host) == host);
    }
    return 0;
}
