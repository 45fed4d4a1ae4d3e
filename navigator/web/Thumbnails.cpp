/*
 * Makes and reuses shared thumbnails. makeThumbnail first reads the PNG already at thumbnailPath
 * and keeps it when its saved URI and modification time match the file. Otherwise pictureOf picks
 * a picture by content type: an image is loaded at thumbnail size; anything else tries the
 * embedded callback, then the folder cover for audio, then a GStreamer frame for video, and is
 * scaled down. The picture is turned upright and written to a side file that is renamed into
 * place. thumbnailAsync runs makeThumbnail through a GTask thread and calls `done` from the task's
 * completion callback.
 */
#include "navigator/web/Thumbnails.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <gst/gst.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace vlm::web {

namespace {

namespace fsys = std::filesystem;

// Bounds both sides; a 640×480 picture becomes 128×96.
constexpr int kNormalSize = 128;

fsys::path cacheFolder() {
    // XDG_CACHE_HOME counts only when absolute; otherwise $HOME/.cache, or /.cache when HOME is
    // unset or empty.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/') return cache;
    const char* home = std::getenv("HOME");
    return fsys::path(home && *home ? home : "/") / ".cache";
}

std::string fileUri(const fsys::path& file) {
    // GLib refuses relative paths here, giving an empty URI, which makeThumbnail treats as no
    // thumbnail.
    char* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
    std::string out = uri ? uri : "";
    g_free(uri);
    return out;
}

// Whole seconds as decimal text, the same form stored in tEXt::Thumb::MTime and compared by
// current; empty when stat fails.
std::string modified(const fsys::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return {};
    return std::to_string(static_cast<long long>(st.st_mtime));
}

// A thumbnail made for this very file as it is now.
bool current(const fsys::path& thumbnail, const std::string& uri, const std::string& mtime) {
    // A missing or unreadable thumbnail counts as out of date.
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(thumbnail.c_str(), nullptr);
    if (!pixbuf) return false;
    const char* savedUri = gdk_pixbuf_get_option(pixbuf, "tEXt::Thumb::URI");
    const char* savedTime = gdk_pixbuf_get_option(pixbuf, "tEXt::Thumb::MTime");
    const bool ok = savedUri && savedTime && uri == savedUri && mtime == savedTime;
    g_object_unref(pixbuf);
    return ok;
}

// The picture at thumbnail size, keeping its shape; takes the full one.
GdkPixbuf* scaledDown(GdkPixbuf* full) {
    if (!full) return nullptr;
    const int w = gdk_pixbuf_get_width(full), h = gdk_pixbuf_get_height(full);
    // Never enlarges; a small picture is returned as it is, otherwise it is replaced and released.
    // For 100×300 the scale is min(1.28, 0.427), giving 43×128.
    if (w <= kNormalSize && h <= kNormalSize) return full;
    const double scale = std::min(static_cast<double>(kNormalSize) / w, static_cast<double>(kNormalSize) / h);
    GdkPixbuf* small =
        gdk_pixbuf_scale_simple(full, std::max(1, static_cast<int>(w * scale + 0.5)),
                                std::max(1, static_cast<int>(h * scale + 0.5)), GDK_INTERP_BILINEAR);
    g_object_unref(full);
    return small;
}

// An encoded picture (as a tag carries it) decoded; null when it is no picture gdk-pixbuf reads.
GdkPixbuf* decoded(std::string_view bytes) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    const bool written =
        gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
    const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
    // Both the write and the close must succeed; the pixbuf belongs to the loader, so it is
    // referenced before the loader is dropped.
    GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf) g_object_ref(pixbuf);
    g_object_unref(loader);
    return pixbuf;
}

// The names people and rippers give an album's picture beside its titles, in any letter case.
GdkPixbuf* folderCover(const fsys::path& file) {
    constexpr std::array<std::string_view, 6> kNames = {"cover.jpg", "folder.jpg", "front.jpg",
                                                        "cover.png", "folder.png", "front.png"};
    std::error_code ec;
    std::array<fsys::path, kNames.size()> found;
    // Priority follows kNames, not directory order: with Folder.JPG and cover.png present,
    // folder.jpg (slot 1) is tried before cover.png (slot 3). A listing error ends the scan with
    // what was found; a cover that fails to load falls through to the next slot.
    for (fsys::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        gchar* folded = g_ascii_strdown(name.c_str(), -1);
        for (std::size_t i = 0; i < kNames.size(); ++i)
            if (kNames[i] == folded && found[i].empty()) found[i] = it->path();
        g_free(folded);
    }
    for (const fsys::path& cover : found)
        if (!cover.empty())
            if (GdkPixbuf* picture = gdk_pixbuf_new_from_file(cover.c_str(), nullptr)) return picture;
    return nullptr;
}

// A frame a tenth of the way in (the first is often black), through the decoders that play the video.
GdkPixbuf* videoFrame(const std::string& uri) {
    if (!gst_init_check(nullptr, nullptr, nullptr)) return nullptr;
    GstElement* playbin = gst_element_factory_make("playbin", nullptr);
    if (!playbin) return nullptr;
    // Both sinks discard their data, so nothing is shown or heard while the pipeline prerolls.
    g_object_set(playbin, "uri", uri.c_str(), "audio-sink", gst_element_factory_make("fakesink", nullptr),
                 "video-sink", gst_element_factory_make("fakesink", nullptr), nullptr);
    constexpr GstClockTime kWait = 5 * GST_SECOND;
    GdkPixbuf* frame = nullptr;
    // Pausing prerolls the first frame; anything but success within five seconds, including a
    // still-asynchronous change, gives no frame.
    if (gst_element_set_state(playbin, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE &&
        gst_element_get_state(playbin, nullptr, nullptr, kWait) == GST_STATE_CHANGE_SUCCESS) {
        gint64 duration = 0;
        // A 10-minute video seeks to 60 s, snapped to a key frame; with no known duration or a
        // failed seek the prerolled frame is used.
        if (gst_element_query_duration(playbin, GST_FORMAT_TIME, &duration) && duration > 0 &&
            gst_element_seek_simple(playbin, GST_FORMAT_TIME,
                                    static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT),
                                    duration / 10))
            gst_element_get_state(playbin, nullptr, nullptr, kWait);
        GstCaps* png = gst_caps_new_empty_simple("image/png");
        GstSample* sample = nullptr;
        // playbin converts its current frame to PNG, which decoded then reads back.
        g_signal_emit_by_name(playbin, "convert-sample", png, &sample);
        gst_caps_unref(png);
        if (sample) {
            GstMapInfo map;
            GstBuffer* buffer = gst_sample_get_buffer(sample);
            if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                frame = decoded(std::string_view(reinterpret_cast<const char*>(map.data), map.size));
                gst_buffer_unmap(buffer, &map);
            }
            gst_sample_unref(sample);
        }
    }
    gst_element_set_state(playbin, GST_STATE_NULL);
    gst_object_unref(playbin);
    return frame;
}

// What the file's thumbnail shows, upright and at most thumbnail size; null when there is nothing.
GdkPixbuf* pictureOf(const fsys::path& file, const std::string& uri, const EmbeddedPicture& embedded) {
    // The type is guessed from the file name alone, as no bytes are passed.
    gchar* type = g_content_type_guess(file.c_str(), nullptr, 0, nullptr);
    const std::string kind = type ? type : "";
    g_free(type);
    GdkPixbuf* picture = nullptr;
    if (kind.rfind("image/", 0) == 0) {
        // Loads straight at thumbnail size keeping the shape, so it skips scaledDown.
        picture = gdk_pixbuf_new_from_file_at_scale(file.c_str(), kNormalSize, kNormalSize, TRUE, nullptr);
    } else {
        if (embedded)
            if (auto bytes = embedded(file)) picture = decoded(*bytes);
        if (!picture && kind.rfind("audio/", 0) == 0) picture = folderCover(file);
        if (!picture && kind.rfind("video/", 0) == 0) picture = videoFrame(uri);
        // scaledDown passes a null picture through.
        picture = scaledDown(picture);
    }
    if (!picture) return nullptr;
    // Returns its own reference, so the unrotated one is released either way.
    GdkPixbuf* upright = gdk_pixbuf_apply_embedded_orientation(picture);
    g_object_unref(picture);
    return upright;
}

}  // namespace

fsys::path thumbnailPath(const fsys::path& file) {
    // The name is the MD5 of the file's URI, as the freedesktop rules require.
    char* md5 = g_compute_checksum_for_string(G_CHECKSUM_MD5, fileUri(file).c_str(), -1);
    fsys::path out = cacheFolder() / "thumbnails" / "normal" / (std::string(md5) + ".png");
    g_free(md5);
    return out;
}

std::optional<fsys::path> makeThumbnail(const fsys::path& file, const EmbeddedPicture& embedded) {
    const std::string uri = fileUri(file), mtime = modified(file);
    // Both are written into the PNG and later compared by current, so neither may be empty.
    if (uri.empty() || mtime.empty()) return std::nullopt;
    const fsys::path thumbnail = thumbnailPath(file);
    if (current(thumbnail, uri, mtime)) return thumbnail;
    GdkPixbuf* upright = pictureOf(file, uri, embedded);
    if (!upright) return std::nullopt;
    std::error_code ec;
    fsys::create_directories(thumbnail.parent_path(), ec);
    // The thumbnails and normal folders are made owner-only.
    fsys::permissions(thumbnail.parent_path().parent_path(), fsys::perms::owner_all, ec);
    fsys::permissions(thumbnail.parent_path(), fsys::perms::owner_all, ec);
    // Written beside it and renamed, so that no program reads half a thumbnail.
    const fsys::path part = thumbnail.string() + "." + std::to_string(::getpid()) + ".part";
    const bool saved = gdk_pixbuf_save(upright, part.c_str(), "png", nullptr, "tEXt::Thumb::URI", uri.c_str(),
                                       "tEXt::Thumb::MTime", mtime.c_str(), nullptr);
    g_object_unref(upright);
    if (!saved) {
        fsys::remove(part, ec);
        return std::nullopt;
    }
    fsys::permissions(part, fsys::perms::owner_read | fsys::perms::owner_write, ec);
    // Renaming within one folder replaces an older thumbnail in one step; ec reflects the rename
    // alone.
    fsys::rename(part, thumbnail, ec);
    if (ec) return std::nullopt;
    return thumbnail;
}

void thumbnailAsync(const fsys::path& file, EmbeddedPicture embedded,
                    std::function<void(std::optional<fsys::path>)> done) {
    struct Job {
        fsys::path file;
        EmbeddedPicture embedded;
        std::optional<fsys::path> result;
        std::function<void(std::optional<fsys::path>)> done;
    };
    // The Job is given to the task without a destroy function; the completion callback takes
    // ownership and deletes it after calling done.
    auto* job = new Job{file, std::move(embedded), std::nullopt, std::move(done)};
    GTask* task = g_task_new(
        nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            // Runs in the main context that was the thread default when g_task_new ran, after the
            // worker has set result.
            std::unique_ptr<Job> finished(static_cast<Job*>(data));
            (void)result;
            finished->done(std::move(finished->result));
        },
        job);
    g_task_set_task_data(task, job, nullptr);
    g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer data, GCancellable*) {
        auto* j = static_cast<Job*>(data);
        j->result = makeThumbnail(j->file, j->embedded);
        g_task_return_boolean(t, TRUE);
    });
    // The task keeps itself alive while the thread runs, so this reference can go now.
    g_object_unref(task);
}

}  // namespace vlm::web
