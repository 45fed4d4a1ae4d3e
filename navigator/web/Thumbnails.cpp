#include "navigator/web/Thumbnails.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace vlm::web {

namespace {

namespace fsys = std::filesystem;

constexpr int kNormalSize = 128;

fsys::path cacheFolder() {
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/') return cache;
    const char* home = std::getenv("HOME");
    return fsys::path(home && *home ? home : "/") / ".cache";
}

std::string fileUri(const fsys::path& file) {
    char* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
    std::string out = uri ? uri : "";
    g_free(uri);
    return out;
}

std::string modified(const fsys::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return {};
    return std::to_string(static_cast<long long>(st.st_mtime));
}

// A thumbnail made for this very file as it is now.
bool current(const fsys::path& thumbnail, const std::string& uri, const std::string& mtime) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(thumbnail.c_str(), nullptr);
    if (!pixbuf) return false;
    const char* savedUri = gdk_pixbuf_get_option(pixbuf, "tEXt::Thumb::URI");
    const char* savedTime = gdk_pixbuf_get_option(pixbuf, "tEXt::Thumb::MTime");
    const bool ok = savedUri && savedTime && uri == savedUri && mtime == savedTime;
    g_object_unref(pixbuf);
    return ok;
}

}  // namespace

fsys::path thumbnailPath(const fsys::path& file) {
    char* md5 = g_compute_checksum_for_string(G_CHECKSUM_MD5, fileUri(file).c_str(), -1);
    fsys::path out = cacheFolder() / "thumbnails" / "normal" / (std::string(md5) + ".png");
    g_free(md5);
    return out;
}

std::optional<fsys::path> makeThumbnail(const fsys::path& file) {
    const std::string uri = fileUri(file), mtime = modified(file);
    if (uri.empty() || mtime.empty()) return std::nullopt;
    const fsys::path thumbnail = thumbnailPath(file);
    if (current(thumbnail, uri, mtime)) return thumbnail;
    GdkPixbuf* loaded =
        gdk_pixbuf_new_from_file_at_scale(file.c_str(), kNormalSize, kNormalSize, TRUE, nullptr);
    if (!loaded) return std::nullopt;
    GdkPixbuf* upright = gdk_pixbuf_apply_embedded_orientation(loaded);
    g_object_unref(loaded);
    std::error_code ec;
    fsys::create_directories(thumbnail.parent_path(), ec);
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
    fsys::rename(part, thumbnail, ec);
    if (ec) return std::nullopt;
    return thumbnail;
}

void thumbnailAsync(const fsys::path& file, std::function<void(std::optional<fsys::path>)> done) {
    struct Job {
        fsys::path file;
        std::optional<fsys::path> result;
        std::function<void(std::optional<fsys::path>)> done;
    };
    auto* job = new Job{file, std::nullopt, std::move(done)};
    GTask* task = g_task_new(
        nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Job> finished(static_cast<Job*>(data));
            (void)result;
            finished->done(std::move(finished->result));
        },
        job);
    g_task_set_task_data(task, job, nullptr);
    g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer data, GCancellable*) {
        auto* j = static_cast<Job*>(data);
        j->result = makeThumbnail(j->file);
        g_task_return_boolean(t, TRUE);
    });
    g_object_unref(task);
}

}  // namespace vlm::web
