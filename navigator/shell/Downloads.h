#pragma once
// Files the pages download: always into the user's download folder, under a name of their own that
// no page chooses the folder of, never into the program's folder; each one traced.

#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace vlm::shell {

class Downloads {
public:
    using Trace = std::function<void(std::string_view)>;
    Downloads(std::filesystem::path programFolder, Trace trace);
    ~Downloads();
    Downloads(const Downloads&) = delete;
    Downloads& operator=(const Downloads&) = delete;

    // The user's download folder (XDG), or ~/Downloads when none is set.
    static std::filesystem::path folder();
    // A file name for what the server suggests: no folders, no hidden file, not one already there.
    static std::filesystem::path destinationFor(const std::filesystem::path& folder,
                                                std::string_view suggested);

private:
    static void onStarted(WebKitWebContext*, WebKitDownload* download, gpointer self);
    static gboolean onDecideDestination(WebKitDownload* download, gchar* suggested, gpointer self);
    static void onFinished(WebKitDownload* download, gpointer self);
    static void onFailed(WebKitDownload* download, GError* error, gpointer self);
    void forget(WebKitDownload* download);

    std::filesystem::path programFolder_;
    Trace trace_;
    std::set<WebKitDownload*> active_;
};

}  // namespace vlm::shell
