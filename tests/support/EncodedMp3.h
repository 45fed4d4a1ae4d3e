#pragma once
// MP3 audio as today's encoders make it (LAME, through GStreamer's gst-launch-1.0), for tests and
// benchmarks whose files must really play; tags are added per file with the MP3 fixture's helpers.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/TempDir.h"

namespace vlm::test {

// Ten seconds of a 440 Hz tone, 128 kbit/s constant, 44.1 kHz stereo, without tags; empty when the
// encoder could not run. Encoded once per process.
inline const std::string& toneMp3() {
    static const std::string body = [] {
        TempDir tmp;
        const std::filesystem::path file = tmp / "tone.mp3";
        const std::string command =
            "gst-launch-1.0 -q audiotestsrc num-buffers=430 wave=sine freq=440 volume=0.5 ! "
            "audio/x-raw,rate=44100,channels=2 ! lamemp3enc target=bitrate bitrate=128 cbr=true ! filesink "
            "location='" +
            file.string() + "'";
        if (std::system(command.c_str()) != 0) return std::string();
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    return body;
}

}  // namespace vlm::test
