#pragma once
// Thumbnails of pictures as the freedesktop thumbnail rules keep them, so that other programs share
// them: $XDG_CACHE_HOME/thumbnails/normal/<MD5 of the file's URI>.png, at most 128 × 128, naming the
// file and its modification time. Made on a worker thread; the answer comes on the main loop.

#include <filesystem>
#include <functional>
#include <optional>

namespace vlm::web {

// Where the thumbnail of the file belongs (whether or not it is there yet).
std::filesystem::path thumbnailPath(const std::filesystem::path& file);

// The file's thumbnail, made when missing or out of date; nothing when the file is no picture. Blocks:
// for a worker thread.
std::optional<std::filesystem::path> makeThumbnail(const std::filesystem::path& file);

// makeThumbnail on a worker thread, `done` called on the main loop with its result.
void thumbnailAsync(const std::filesystem::path& file,
                    std::function<void(std::optional<std::filesystem::path>)> done);

}  // namespace vlm::web
