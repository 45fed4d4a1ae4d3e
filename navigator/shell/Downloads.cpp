/*
 * Watches every download that the default WebKit web context starts and lets one proceed only
 * after the person agrees. Each download is referenced in active_ when it starts. On
 * decide-destination it is refused if the download folder lies inside the program folder or the
 * announced length passes the limit; otherwise it is queued in waiting_. askNext puts one question
 * at a time through ask_, and answered either cancels the download or gives it a fresh name in the
 * download folder. received-data enforces the limit as bytes arrive, failed removes a partial
 * file, and finished releases the download.
 */
#include "navigator/shell/Downloads.h"

#include <memory>

namespace vlm::shell {

namespace fsys = std::filesystem;

namespace {

// True when inner lies at or below outer once both are normalised. Against /opt/app, /opt/app/dl
// gives dl and counts, while /home/u/Downloads gives ../../home/u/Downloads and does not. Equal
// paths give . and count as within. Paths that cannot be related give an empty result and do not
// count.
bool isWithin(const fsys::path& inner, const fsys::path& outer) {
    const fsys::path relative = inner.lexically_normal().lexically_relative(outer.lexically_normal());
    return !relative.empty() && *relative.begin() != "..";
}

// Gives the host shown in the question. A URI without a host falls back to its scheme, and text
// that does not parse is shown whole.
std::string hostOf(const std::string& uri) {
    GUri* parsed = g_uri_parse(uri.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (parsed == nullptr) return uri;
    const gchar* host = g_uri_get_host(parsed);
    std::string out = host != nullptr && *host != '\0' ? host : g_uri_get_scheme(parsed);
    g_uri_unref(parsed);
    return out;
}

}  // namespace

Downloads::Downloads(fsys::path programFolder, Trace trace, Ask ask, std::function<std::uint64_t()> limit)
    : programFolder_(std::move(programFolder)),
      trace_(std::move(trace)),
      ask_(std::move(ask)),
      limit_(std::move(limit)) {
    // this is passed as user data, so the destructor must disconnect the handler before the object
    // goes away.
    g_signal_connect(webkit_web_context_get_default(), "download-started", G_CALLBACK(&Downloads::onStarted),
                     this);
}

Downloads::~Downloads() {
    *alive_ = false;
    g_signal_handlers_disconnect_by_data(webkit_web_context_get_default(), this);
    // Each download still held loses this object's handlers and the reference taken in onStarted.
    for (WebKitDownload* download : active_) {
        g_signal_handlers_disconnect_by_data(download, this);
        // One still waiting for its answer was never allowed anywhere.
        if (webkit_download_get_destination(download) == nullptr) webkit_download_cancel(download);
        g_object_unref(download);
    }
}

// Uses the user's download directory unless it is unset or is the home directory itself; in that
// case it uses Downloads under home.
fsys::path Downloads::folder() {
    const gchar* xdg = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    const fsys::path home = g_get_home_dir();
    if (xdg != nullptr && fsys::path(xdg) != home) return xdg;
    return home / "Downloads";
}

// Keeps only the last path part of the suggested name and drops leading dots; an empty result
// becomes download. Taken names get a number: with a.txt present, the result is a (1).txt, then a
// (2).txt.
fsys::path Downloads::destinationFor(const fsys::path& folder, std::string_view suggested) {
    std::string name(suggested);
    const auto slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    while (!name.empty() && name.front() == '.') name.erase(0, 1);
    if (name.empty()) name = "download";
    const fsys::path base(name);
    fsys::path candidate = folder / base;
    std::error_code ec;
    // An error while checking counts as a free name and ends the loop.
    for (int n = 1; fsys::exists(candidate, ec); ++n)
        candidate =
            folder / (base.stem().string() + " (" + std::to_string(n) + ")" + base.extension().string());
    return candidate;
}

std::string Downloads::sourceOf(WebKitDownload* download) {
    const gchar* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    return uri != nullptr ? uri : "";
}

void Downloads::onStarted(WebKitWebContext*, WebKitDownload* download, gpointer self) {
    auto* me = static_cast<Downloads*>(self);
    // The extra reference keeps the download alive until forget or the destructor releases it.
    me->active_.insert(WEBKIT_DOWNLOAD(g_object_ref(download)));
    g_signal_connect(download, "decide-destination", G_CALLBACK(&Downloads::onDecideDestination), me);
    g_signal_connect(download, "received-data", G_CALLBACK(&Downloads::onReceived), me);
    g_signal_connect(download, "finished", G_CALLBACK(&Downloads::onFinished), me);
    g_signal_connect(download, "failed", G_CALLBACK(&Downloads::onFailed), me);
}

void Downloads::refuse(WebKitDownload* download, const std::string& why) {
    trace_("TnavForm.Download : " + sourceOf(download) + " refused: " + why);
    webkit_download_cancel(download);
}

gboolean Downloads::onDecideDestination(WebKitDownload* download, gchar* suggested, gpointer self) {
    auto* me = static_cast<Downloads*>(self);
    const fsys::path target = folder();
    if (isWithin(target, me->programFolder_)) {
        me->refuse(download, "the download folder " + target.string() + " is in the program folder");
        // Returning TRUE tells WebKit that the destination is handled here, so it sets none of its
        // own.
        return TRUE;
    }
    const guint64 announced = webkit_uri_response_get_content_length(webkit_download_get_response(download));
    const std::uint64_t limit = me->limit_();
    me->limits_[download] = limit;  // what arrives is measured against it, chunk by chunk
    // An announced length of 0 passes here; onReceived measures what actually arrives.
    if (announced > limit) {
        me->refuse(download, std::to_string(announced) + " bytes is more than the download limit");
        return TRUE;
    }
    // Held until the person answers: WebKit writes nothing before it has a destination.
    me->waiting_.push_back({download, suggested != nullptr ? suggested : ""});
    me->askNext();
    return TRUE;
}

void Downloads::askNext() {
    // Only one question is open at a time: asking_ stays set until its answer comes back through
    // answered.
    while (asking_ == nullptr && !waiting_.empty()) {
        const Waiting next = waiting_.front();
        waiting_.pop_front();
        if (active_.count(next.download) == 0) continue;  // gone while it waited
        asking_ = next.download;
        const guint64 length =
            webkit_uri_response_get_content_length(webkit_download_get_response(next.download));
        // The name shown is the one destinationFor would pick now; answered picks it again when
        // the answer comes.
        Question question{destinationFor(folder(), next.suggested).filename().string(),
                          length > 0 ? std::optional<std::uint64_t>(length) : std::nullopt,
                          hostOf(sourceOf(next.download))};
        trace_("TnavForm.Download : " + sourceOf(next.download) + " asked");
        ask_(question,
             [this, alive = alive_, download = next.download, suggested = next.suggested](bool save) {
                 if (*alive) answered(download, suggested, save);
             });
    }
}

void Downloads::answered(WebKitDownload* download, const std::string& suggested, bool save) {
    // Only the question in progress is cleared; a late answer for another download leaves asking_
    // as it is.
    if (asking_ == download) asking_ = nullptr;
    // A download that finished or failed while the person decided is no longer in active_ and is
    // left alone.
    if (active_.count(download) != 0) {
        if (!save) {
            refuse(download, "the person said no");
        } else {
            const fsys::path target = folder();
            std::error_code ec;
            fsys::create_directories(target, ec);
            const fsys::path destination = destinationFor(target, suggested);
            // With overwriting off, a file that appears at the chosen name after destinationFor
            // checked it is not replaced.
            webkit_download_set_allow_overwrite(download, FALSE);
            webkit_download_set_destination(download, destination.c_str());
            trace_("TnavForm.Download : " + sourceOf(download) + " -> " + destination.string());
        }
    }
    // Whatever the answer, the next waiting download is asked.
    askNext();
}

void Downloads::onReceived(WebKitDownload* download, guint64, gpointer self) {
    auto* me = static_cast<Downloads*>(self);
    // A server may announce nothing, or less than it sends.
    const auto limit = me->limits_.find(download);
    // Measured against the limit taken when the destination was decided, or the current limit for
    // a download that never reached that step. For example, with a limit of 1000, 1200 received
    // bytes cancel the download.
    if (webkit_download_get_received_data_length(download) >
        (limit != me->limits_.end() ? limit->second : me->limit_()))
        me->refuse(download, "more than the download limit arrived");
}

void Downloads::onFinished(WebKitDownload* download, gpointer self) {
    auto* me = static_cast<Downloads*>(self);
    const gchar* destination = webkit_download_get_destination(download);
    // "finished" also follows a failure, which has been traced already.
    if (me->failed_.erase(download) == 0)
        me->trace_(std::string("TnavForm.Download.Finished : ") +
                   (destination != nullptr ? destination : ""));
    // Both successful and failed downloads are released here.
    me->forget(download);
}

void Downloads::onFailed(WebKitDownload* download, GError* error, gpointer self) {
    auto* me = static_cast<Downloads*>(self);
    // Marked so that the finished signal that follows does not trace it as a success.
    me->failed_.insert(download);
    me->trace_(std::string("TnavForm.Download.Failed : ") + error->message);
    // Nothing half written stays behind; a destination that could not be had was never ours to remove.
    const gchar* destination = webkit_download_get_destination(download);
    if (destination != nullptr &&
        !g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_DESTINATION)) {
        std::error_code ec;
        fsys::remove(destination, ec);
    }
}

void Downloads::forget(WebKitDownload* download) {
    limits_.erase(download);
    // A download already forgotten is left alone, so its reference is never dropped twice.
    if (active_.erase(download) == 0) return;
    g_signal_handlers_disconnect_by_data(download, this);
    g_object_unref(download);
}

}  // namespace vlm::shell
