#pragma once
// Audio CD images for the tests: a BIN file of silent audio sectors and the CUE sheet that lists its
// tracks, as disc-ripping programs write them.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vlm::test {

inline constexpr int kSectorBytes = 2352;
inline constexpr int kSectorsPerSecond = 75;

// Writes <folder>/<name>.bin and <folder>/<name>.cue; track n lasts trackSeconds[n-1] seconds.
// Returns the CUE file's path.
inline std::filesystem::path writeAudioCdImage(const std::filesystem::path& folder, const std::string& name,
                                               const std::vector<int>& trackSeconds) {
    std::filesystem::create_directories(folder);
    std::filesystem::path bin = folder / (name + ".bin");
    std::filesystem::path cue = folder / (name + ".cue");
    std::ofstream binOut(bin, std::ios::binary);
    std::string cueText = "FILE \"" + name + ".bin\" BINARY\n";
    long sector = 0;
    const std::string silence(static_cast<std::size_t>(kSectorBytes) * kSectorsPerSecond, '\0');
    for (std::size_t t = 0; t < trackSeconds.size(); ++t) {
        char line[96];
        std::snprintf(line, sizeof line, "  TRACK %02zu AUDIO\n    INDEX 01 %02ld:%02ld:%02ld\n", t + 1,
                      sector / (60 * kSectorsPerSecond), sector / kSectorsPerSecond % 60, sector % kSectorsPerSecond);
        cueText += line;
        for (int s = 0; s < trackSeconds[t]; ++s) binOut << silence;
        sector += static_cast<long>(trackSeconds[t]) * kSectorsPerSecond;
    }
    std::ofstream(cue) << cueText;
    return cue;
}

}  // namespace vlm::test
