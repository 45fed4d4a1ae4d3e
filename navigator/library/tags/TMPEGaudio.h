#pragma once
// The MPEG audio reader: finds the first MPEG audio frame of a file and gives its playing time.

#include <filesystem>

namespace vlm::library {

class TMPEGaudio {
public:
    // Reads the file; false (and Duration() 0) when it cannot be read or holds no valid frame.
    bool ReadFromFile(const std::filesystem::path& file);
    // Playing time in seconds; 0 when no valid frame was found.
    double Duration() const { return duration_; }

private:
    double duration_ = 0;
};

}  // namespace vlm::library
