#pragma once
// The length of a video, as GStreamer's discoverer finds it: the same demuxers that play it measure it.

#include <filesystem>
#include <optional>

namespace vlm::library {

// Nothing when the file is no regular file or GStreamer cannot tell (no demuxer, damaged, too slow).
std::optional<double> videoSeconds(const std::filesystem::path& file);

}  // namespace vlm::library
