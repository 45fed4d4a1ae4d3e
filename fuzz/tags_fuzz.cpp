// libFuzzer target: arbitrary bytes as a file, read by the tag engine (its ID3v1 and ID3v2 readers) and by
// the MPEG audio reader, the way a scan reads each audio file. Besides the sanitizers' findings, a result
// the readers must never give stops the run: a negative or endless duration, a duration without a frame,
// a track that is not a number, a text that is not UTF-8, holds control characters or has more characters
// than the 250 bytes a frame is cut to could give.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "navigator/library/tags/TMPEGaudio.h"
#include "navigator/library/tags/TVelmoId3Engine.h"
#include "platform/text/Text.h"

namespace {

using namespace vlm;

bool isTrackText(const std::string& s) {
    if (s.empty()) return true;  // no tag at all
    std::size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return false;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

void checkText(const std::string& s) {
    FUZZ_CHECK(text::isValidUtf8(s));
    FUZZ_CHECK(text::utf8Length(s) <= 250);
    for (char c : s) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 || c == '\t');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::MemoryFile file;
    const std::string& path = file.write(fuzz::bytesOf(data, size));

    // Kept across inputs, as the library engine keeps one of each for a whole scan.
    static library::TMPEGaudio mpeg;
    static library::TVelmoId3Engine engine;

    const bool found = mpeg.ReadFromFile(path);
    const double duration = mpeg.Duration();
    FUZZ_CHECK(std::isfinite(duration) && duration >= 0);
    FUZZ_CHECK(found || duration == 0);

    engine.ReadTags(path);
    FUZZ_CHECK(engine.FileName() == path);
    FUZZ_CHECK(isTrackText(engine.Track()));
    for (const std::string* text : {&engine.Title(), &engine.Artist(), &engine.Album(), &engine.Year(),
                                    &engine.Genre(), &engine.Comment()})
        checkText(*text);
    if (size < 10) {
        // Too short for an ID3v2 header or an ID3v1 tag: nothing at all.
        FUZZ_CHECK(engine.Title().empty() && engine.Track().empty() && engine.Genre().empty());
        FUZZ_CHECK(!found);
    }
    return 0;
}
