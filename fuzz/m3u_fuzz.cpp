// libFuzzer target: a play-list file (M3U, in any of the encodings players write) as the play list loads
// it, each line turned into the file name it stands for. Lines come out as UTF-8 without line breaks or
// NULs; written back as the play list saves them they read again as the same lines. Addresses, shares and
// Windows paths are names as they stand; a relative name or a host path becomes a whole Windows path
// without "." or ".." left in it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "navigator/library/M3u.h"
#include "platform/text/Text.h"

namespace {

using namespace vlm;

bool driveAbsolute(std::string_view s) {
    return s.size() >= 3 && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z')) && s[1] == ':' &&
           (s[2] == '\\' || s[2] == '/');
}

std::string backslashed(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c == '/') c = '\\';
    return out;
}

void checkName(const std::string& name, std::string_view line) {
    const std::string_view t = text::trim(line);
    if (t.empty() || t.front() == '#' || t.size() > library::kLongestM3uName) {
        FUZZ_CHECK(name.empty());
    } else if (t.find("://") != std::string_view::npos || t.starts_with("\\\\")) {
        FUZZ_CHECK(name == t);
    } else if (driveAbsolute(t)) {
        FUZZ_CHECK(name == backslashed(t));
    } else if (name != t) {  // else a host path outside every drive, kept as written
        // A relative name or a host path: resolved to a whole Windows path.
        FUZZ_CHECK(driveAbsolute(name) && name[2] == '\\');
        FUZZ_CHECK(name.find('/') == std::string::npos);
        for (std::string_view part : text::splitNonEmpty(std::string_view(name).substr(3), '\\'))
            FUZZ_CHECK(part != "." && part != "..");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const platform::DriveMap drives =
        platform::DriveMap::parse("C=/home/user;D=cdrom:/media/cdrom;Z=/");
    const std::vector<std::string> lines = library::readM3u(fuzz::bytesOf(data, size));
    for (const std::string& line : lines) {
        FUZZ_CHECK(text::isValidUtf8(line));
        FUZZ_CHECK(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
    }
    FUZZ_CHECK(library::readM3u(library::writeM3u(lines)) == lines);

    for (const std::string& line : lines)
        for (std::string_view list : {"C:\\Music\\Rock\\list.m3u", "C:\\list.m3u", "D:\\disc.m3u"})
            checkName(library::m3uEntryName(line, list, drives), line);
    return 0;
}
