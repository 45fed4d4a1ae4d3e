#pragma once
// Thumbnails as the freedesktop thumbnail rules keep them, so that other programs share them:
// $XDG_CACHE_HOME/thumbnails/normal/<MD5 of the file's URI>.png, at most 128 × 128, naming the file and
// its modification time. A picture's is the picture; a title's is its album's cover (the picture it
// carries, else its folder's cover.jpg, folder.jpg or front.jpg); a video's is one of its frames. Made on
// a worker thread; the answer comes on the main loop.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vlm::web {

// Where the thumbnail of the file belongs (whether or not it is there yet).
std::filesystem::path thumbnailPath(const std::filesystem::path& file);

// The encoded picture (JPEG, PNG...) a title carries, if any; called on the worker thread.
using EmbeddedPicture = std::function<std::optional<std::string>(const std::filesystem::path&)>;

// The file's thumbnail, made when missing or out of date; nothing when there is no picture to make it
// of. Blocks: for a worker thread.
std::optional<std::filesystem::path> makeThumbnail(const std::filesystem::path& file,
                                                   const EmbeddedPicture& embedded = {});

// makeThumbnail on a worker thread, `done` called on the main loop with its result.
void thumbnailAsync(const std::filesystem::path& file, EmbeddedPicture embedded,
                    std::function<void(std::optional<std::filesystem::path>)> done);
// The same for pictures alone.
inline void pictureThumbnailAsync(const std::filesystem::path& file,
                                  std::function<void(std::optional<std::filesystem::path>)> done) {
    thumbnailAsync(file, {}, std::move(done));
}

}  // namespace vlm::web
