#include "navigator/shell/Downloads.h"

namespace vlm::shell {

namespace fsys = std::filesystem;

namespace {

bool isWithin(const fsys::path& inner, const fsys::path& outer) {
    const fsys::path relative = inner.lexically_normal().lexically_relative(outer.lexically_normal());
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

Downloads::Downloads(fsys::path programFolder, Trace trace)
    : programFolder_(std::move(programFolder)), trace_(std::move(trace)) {
    g_signal_connect(webkit_web_context_get_default(), "download-started", G_CALLBACK(&Downloads::onStarted),
                     this);
}

Downloads::~Downloads() {
    g_signal_handlers_disconnect_by_data(webkit_web_context_get_default(), this);
    for (WebKitDownload* download : active_) {
        g_signal_handlers_disconnect_by_data(download, this);
        g_object_unref(download);
    }
}

fsys::path Downloads::folder() {
    const gchar* xdg = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    const fsys::path home = g_get_home_dir();
    if (xdg != nullptr && fsys::path(xdg) != home) return xdg;
    return home / "Downloads";
}

fsys::path Downloads::destinationFor(const fsys::path& folder, std::string_view suggested) {
    std::string name(suggested);
    const auto slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    while (!name.empty() && name.front() == '.') name.erase(0, 1);
    if (name.empty()) name = "download";
    const fsys::path base(name);
    fsys::path candidate = folder / base;
    std::error_code ec;
    for (int n = 1; fsys::exists(candidate, ec); ++n)
        candidate =
            folder / (base.stem().string() + " (" + std::to_string(n) + ")" + base.extension().string());
    return candidate;
}

void Downloads::onStarted(WebKitWebContext*, WebKitDownload* download, gpointer self) {
    auto* me = static_cast<Downloads*>(self);
    me->active_.insert(WEBKIT_DOWNLOAD(g_object_ref(download)));
    g_signal_connect(download, "decide-destination", G_CALLBACK(&Downloads::onDecideDestination), me);
    g_signal_connect(download, "finished", G_CALLBACK(&Downloads::onFinished), me);
    g_signal_connect(download, "failed", G_CALLBACK(&Downloads::onFailed), me);
}

gboolean Downloads::onDecideDestination(WebKitDownload* download, gchar* suggested, gpointer self) {
    auto* me = static_cast<Downloads*>(self);
    const gchar* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    const std::string from = uri != nullptr ? uri : "";
    const fsys::path target = folder();
    if (isWithin(target, me->programFolder_)) {
        me->trace_("TnavForm.Download : " + from + " refused: the download folder " + target.string() +
                   " is in the program folder");
        webkit_download_cancel(download);
        return TRUE;
    }
    std::error_code ec;
    fsys::create_directories(target, ec);
    const fsys::path destination = destinationFor(target, suggested != nullptr ? suggested : "");
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, destination.c_str());
    me->trace_("TnavForm.Download : " + from + " -> " + destination.string());
    return TRUE;
}

void Downloads::onFinished(WebKitDownload* download, gpointer self) {
    auto* me = static_cast<Downloads*>(self);
    const gchar* destination = webkit_download_get_destination(download);
    me->trace_(std::string("TnavForm.Download.Finished : ") + (destination != nullptr ? destination : ""));
    me->forget(download);
}

void Downloads::onFailed(WebKitDownload*, GError* error, gpointer self) {
    static_cast<Downloads*>(self)->trace_(std::string("TnavForm.Download.Failed : ") + error->message);
    // "finished" follows a failure and lets the download go.
}

void Downloads::forget(WebKitDownload* download) {
    if (active_.erase(download) == 0) return;
    g_signal_handlers_disconnect_by_data(download, this);
    g_object_unref(download);
}

}  // namespace vlm::shell
