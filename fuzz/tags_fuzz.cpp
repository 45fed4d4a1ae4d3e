// libFuzzer target: arbitrary bytes as a file, read by the tag engine (its ID3v1 and ID3v2 readers) and by
// the MPEG audio reader, the way a scan reads each audio file. Besides the sanitizers' findings, a result
// the readers must never give (a negative or endless duration, a duration without a frame, a track that
// is not a number, a text longer than the 250 bytes a frame is cut to) stops the run.

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "navigator/library/tags/TMPEGaudio.h"
#include "navigator/library/tags/TVelmoId3Engine.h"

namespace {

// One in-memory file for the whole run, rewritten for each input; the readers open it by path.
const std::string& memoryFile(int& fd) {
    static int file = ::memfd_create("tags-fuzz", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(file);
    if (file < 0) std::abort();
    fd = file;
    return path;
}

void check(bool ok) {
    if (!ok) __builtin_trap();
}

bool isTrackText(const std::string& s) {
    if (s.empty()) return true;  // no tag at all
    std::size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return false;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int fd = -1;
    const std::string& path = memoryFile(fd);
    if (::ftruncate(fd, 0) != 0) std::abort();
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }

    // Kept across inputs, as the library engine keeps one of each for a whole scan.
    static vlm::library::TMPEGaudio mpeg;
    static vlm::library::TVelmoId3Engine engine;

    const bool found = mpeg.ReadFromFile(path);
    const double duration = mpeg.Duration();
    check(std::isfinite(duration) && duration >= 0);
    check(found == (duration > 0));

    engine.ReadTags(path);
    check(engine.FileName() == path);
    check(isTrackText(engine.Track()));
    for (const std::string* text : {&engine.Title(), &engine.Artist(), &engine.Album(), &engine.Year(),
                                    &engine.Genre(), &engine.Comment()})
        check(text->size() <= 250);
    if (size < 10) {
        // Too short for an ID3v2 header or an ID3v1 tag: nothing at all.
        check(engine.Title().empty() && engine.Track().empty() && engine.Genre().empty());
        check(!found);
    }
    return 0;
}
