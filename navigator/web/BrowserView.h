#pragma once
// One browser view: a WebKitWebView with the few things the navigator does with it. Script calls from
// the native side wait in a nested main loop, always with a time limit, so a page that hangs cannot
// hold the window longer than that.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

#include "navigator/web/LoadFailure.h"

namespace vlm::web {

// A key going down or up, or typed (down then up), in a widget of ours as if from the keyboard: the
// toolkit's key bindings run.
void sendKeyIn(GtkWidget* widget, guint keyval, GdkEventType type);
void typeKeyIn(GtkWidget* widget, guint keyval);

class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ScriptTimeout : public ScriptError {
public:
    using ScriptError::ScriptError;
};

// What a view reports to its owner. Every handler is optional.
struct BrowserEvents {
    std::function<void()> loadStarted;                       // a new document is being fetched
    std::function<void()> loadCommitted;                     // its first data arrived
    std::function<void()> loadFinished;                      // the top document is complete
    std::function<void(const std::string&)> beforeNavigate;  // the address about to be loaded
    // The answer for a new top document has come, before anything of it runs: false leaves it unloaded
    // (the view keeps the document it has).
    std::function<bool(const std::string& uri)> topDocumentArriving;
    std::function<void(double)> progress;  // 0 to 1
    std::function<void(const std::string&)> titleChanged;
    // A page asks for a new window: return the view (created related to this one) that shows it,
    // or none to refuse.
    std::function<WebKitWebView*()> newWindow;
    std::function<void()> webProcessEnded;  // crashed or killed; the page is gone
    std::function<void(const std::string& uri, const std::string& message)> loadFailed;
    // A script dialog of the page ("alert", "confirm", "prompt" or "beforeunload") with its text. None
    // is ever shown: a dialog would hold the page's web process, and with it every page sharing it,
    // until someone answers it, which a remote cannot. Alerts are dismissed, confirm and prompt
    // answer "cancel", and a page being left is always let go.
    std::function<void(const std::string& kind, const std::string& message)> scriptDialog;
};

class BrowserView {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{3000};

    // What the view shows. The main view shows the service's pages, driven by the remote: their media
    // may start without a click (the remote's keys reach a page as script, never as a gesture), and
    // they are painted without the compositor, which on a machine without a graphics processor
    // paints a moved highlight three to four times slower. Web sites keep WebKit's defaults.
    enum class Shows { WebSites, RemotePages };

    // relatedTo: the view whose page opened this one (window.open); they share a web process.
    explicit BrowserView(WebKitWebView* relatedTo = nullptr, Shows shows = Shows::WebSites);
    ~BrowserView();
    BrowserView(const BrowserView&) = delete;
    BrowserView& operator=(const BrowserView&) = delete;

    GtkWidget* widget() const { return GTK_WIDGET(view_); }
    WebKitWebView* webView() const { return view_; }

    // How many synchronous calls into pages are waiting for their answer, in any view. Their waits run
    // the main loop: what destroys views must not run inside one.
    static int SyncCallsWaiting() { return syncCallsWaiting_; }

    void navigate(const std::string& uri);
    void loadHtml(const std::string& html, const std::string& baseUri);
    std::string uri() const;
    // 0 before the first load, 1 while loading, 3 once the document is committed, 4 when complete.
    int readyState() const { return readyState_; }
    // The last load ended in an error.
    bool lastLoadFailed() const { return lastLoadFailed_; }
    // Whether a failed load shows WebKit's error page (a load of its own); on by default.
    void setShowErrorPages(bool on) { showErrorPages_ = on; }
    // The page shown instead of WebKit's own when a load fails (and error pages are on); it stands
    // at the failed address, so going back and reloading work on it as on the page that failed.
    using ErrorPageMaker =
        std::function<std::string(const std::string& uri, LoadFailure kind, const std::string& message)>;
    void setErrorPage(ErrorPageMaker maker) { errorPage_ = std::move(maker); }
    // Runs the main loop until the page has completely loaded or the time is up; true when loaded.
    bool waitLoaded(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // Runs a script and returns its result as JSON text. world empty = the page's own world.
    std::string evalSync(std::string_view script, const std::string& world = {},
                         std::chrono::milliseconds timeout = kDefaultTimeout);
    // Runs a function body whose string arguments are passed as data, never as script text; returns
    // the function's result converted to text.
    std::string callSync(std::string_view body,
                         std::initializer_list<std::pair<const char*, std::string_view>> args,
                         const std::string& world, std::chrono::milliseconds timeout = kDefaultTimeout);
    // Runs a script in the page without waiting for it; its result is dropped, a failure goes to
    // failed when given, and ran is told once the page has run it.
    void execScript(std::string_view script, std::function<void(const std::string&)> failed = {},
                    std::function<void()> ran = {});
    void reload() { webkit_web_view_reload(view_); }
    // While the page waits in a call of ours, nothing may wait on the page: calls into it fail at once.
    void setPageWaiting(bool on) { pageWaiting_ = on; }
    void stop() { webkit_web_view_stop_loading(view_); }
    // Ends the page's web process: for a page that no longer answers.
    void terminateWebProcess() { webkit_web_view_terminate_web_process(view_); }
    // Whether a page left for another is kept to come back to; a page kept so would come back
    // without being made anew.
    void setPageCache(bool on) {
        webkit_settings_set_enable_page_cache(webkit_web_view_get_settings(view_), on);
    }

    // Input the program itself gives the page, delivered straight to the view's widget: a key going
    // down or up, a key typed (down then up), a left click at a screen position (clamped into the view).
    void sendKey(guint keyval, GdkEventType type);
    void typeKey(guint keyval);
    void clickAt(int screenX, int screenY);

    // Zooms text only, leaving pictures and layout boxes at their size.
    void setTextZoom(double level);
    void addUserScript(std::string_view source, bool allFrames, const std::string& world = {});
    void addStyleSheet(std::string_view css);             // applies to every frame of every page of the view
    void addStyleSheetFile(const std::string& hostPath);  // throws std::runtime_error when unreadable

    BrowserEvents& events() { return events_; }
    WebKitUserContentManager* contentManager() const { return content_; }

private:
    static inline int syncCallsWaiting_ = 0;
    static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self);
    void connectSignals();
    std::string runSync(const std::function<void(GCancellable*, GAsyncReadyCallback, gpointer)>& start,
                        bool functionCall, std::chrono::milliseconds timeout);

    WebKitWebView* view_ = nullptr;
    WebKitUserContentManager* content_ = nullptr;
    int readyState_ = 0;
    bool lastLoadFailed_ = false;
    bool showErrorPages_ = true;
    ErrorPageMaker errorPage_;
    bool replacingFailedLoad_ = false;
    bool pageWaiting_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    BrowserEvents events_;
};

}  // namespace vlm::web
