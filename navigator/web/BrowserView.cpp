/*
 * Wraps a WebKitWebView, turns its GLib signals into the owner's BrowserEvents, and tracks
 * readyState_ and lastLoadFailed_ from the load-changed and load-failed signals. evalSync and
 * callSync go through runSync, which starts WebKit's asynchronous call and runs a nested GMainLoop
 * until onScriptDone or a timer quits it. A shared PendingCall outlives that wait, so a late
 * answer lands harmlessly. execScript does not wait; its callbacks check the view's alive_ token
 * first. Failed loads may be replaced by an error page, and replacingFailedLoad_ makes the failed
 * load's own finish event be ignored.
 */
#include "navigator/web/BrowserView.h"

#include <algorithm>
#include <memory>

#include "platform/fs/HostFiles.h"
#include "platform/text/Text.h"

namespace vlm::web {

namespace {

// State shared between a waiting call and WebKit's answer, which may arrive after the call gave up.
struct PendingCall {
    // Set only while runSync waits, so onScriptDone quits that loop and no other; runSync resets
    // it to null before freeing the loop, which turns a late answer into plain field writes.
    GMainLoop* loop = nullptr;
    // runSync reads this right after starting the call and skips the nested loop when it is
    // already set.
    bool finished = false;
    // Chooses which WebKit finish function onScriptDone calls and whether the result becomes JSON
    // or the value's string form.
    bool functionCall = false;
    std::string result;
    std::string error;
    bool failed = false;
};

// A missing value gives "null" as JSON or "" as text, and the same fallback covers a failed
// conversion; the 0 asks for JSON without indentation.
std::string valueText(JSCValue* value, bool asJson) {
    if (value == nullptr) return asJson ? "null" : "";
    gchar* text = asJson ? jsc_value_to_json(value, 0) : jsc_value_to_string(value);
    std::string out = text != nullptr ? text : (asJson ? "null" : "");
    g_free(text);
    return out;
}

void onScriptDone(GObject* source, GAsyncResult* res, gpointer data) {
    // data is the heap shared_ptr runSync made for this one callback: copying it before deleting
    // the holder keeps the PendingCall alive here even when runSync has already thrown its
    // timeout.
    auto* holder = static_cast<std::shared_ptr<PendingCall>*>(data);
    std::shared_ptr<PendingCall> call = *holder;
    delete holder;
    GError* err = nullptr;
    auto* view = WEBKIT_WEB_VIEW(source);
    JSCValue* value = call->functionCall
                          ? webkit_web_view_call_async_javascript_function_finish(view, res, &err)
                          : webkit_web_view_evaluate_javascript_finish(view, res, &err);
    if (err != nullptr) {
        call->failed = true;
        call->error = err->message;
        g_error_free(err);
    } else {
        // Function calls hand back text (the page agent answers in JSON it wrote itself).
        call->result = valueText(value, !call->functionCall);
    }
    // The finished JSCValue belongs to the caller, so it is released whichever branch ran.
    if (value != nullptr) g_object_unref(value);
    call->finished = true;
    // After a timeout loop is null: the fields are written but nobody reads them, and the
    // PendingCall is freed when call goes out of scope.
    if (call->loop != nullptr) g_main_loop_quit(call->loop);
}

struct Deadline {
    GMainLoop* loop = nullptr;
    bool passed = false;
};

// Returning G_SOURCE_REMOVE makes the timer fire once, which is why runSync removes it only when
// passed is still false.
gboolean onTimeout(gpointer data) {
    auto* deadline = static_cast<Deadline*>(data);
    deadline->passed = true;
    g_main_loop_quit(deadline->loop);
    return G_SOURCE_REMOVE;
}

}  // namespace

BrowserView::BrowserView(WebKitWebView* relatedTo, Shows shows) {
    content_ = webkit_user_content_manager_new();
    // RemotePages gets autoplay with sound and no hardware acceleration; WebSites gets muted
    // autoplay and WebKit's acceleration default.
    const bool remotePages = shows == Shows::RemotePages;
    WebKitWebsitePolicies* policies = webkit_website_policies_new_with_policies(
        "autoplay", remotePages ? WEBKIT_AUTOPLAY_ALLOW : WEBKIT_AUTOPLAY_ALLOW_WITHOUT_SOUND, nullptr);
    if (relatedTo != nullptr) {
        view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", relatedTo,
                                             "user-content-manager", content_, "website-policies", policies,
                                             nullptr));
    } else {
        view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content_,
                                             "website-policies", policies, nullptr));
    }
    g_object_unref(policies);
    // Sinking the floating reference gives this object ownership, so the view survives removal
    // from a container until the destructor's unref.
    g_object_ref_sink(view_);
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_zoom_text_only(settings, TRUE);
    // Lets window.open work without a user gesture; each such request reaches onCreate.
    webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
    if (remotePages)
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // Every handler receives this as user data, so the object must stay at one address, which the
    // deleted copy operations keep.
    connectSignals();
}

namespace {

// A page's own answer that it cannot show, or that its server marks as an attachment, is saved as a
// file (what the user's downloads then do with it is up to them).
bool isDownload(WebKitResponsePolicyDecision* decision) {
    // Only the main frame's main resource can turn into a download; subresources and subframes are
    // left to WebKit.
    if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) return false;
    // A type WebKit cannot display is downloaded whatever the headers say.
    if (!webkit_response_policy_decision_is_mime_type_supported(decision)) return true;
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    const char* disposition =
        headers != nullptr ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
    // Compares only the first 10 characters, ignoring case: "Attachment; filename=a.pdf"
    // downloads, "inline" or no header does not.
    return disposition != nullptr && g_ascii_strncasecmp(disposition, "attachment", 10) == 0;
}

// Returning TRUE tells WebKit this handler decided; FALSE leaves WebKit's default. Navigation
// actions are only reported, never blocked.
gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer self) {
    auto& events = static_cast<BrowserView*>(self)->events();
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* answer = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        // The download check comes first, so topDocumentArriving is never asked about a download.
        if (isDownload(answer)) {
            webkit_policy_decision_download(decision);
            return TRUE;
        }
        if (webkit_response_policy_decision_is_main_frame_main_resource(answer) &&
            events.topDocumentArriving) {
            const gchar* uri =
                webkit_uri_response_get_uri(webkit_response_policy_decision_get_response(answer));
            if (!events.topDocumentArriving(uri != nullptr ? uri : "")) {
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
        }
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && events.beforeNavigate) {
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const gchar* uri = webkit_uri_request_get_uri(request);
        // beforeNavigate returns nothing, and the navigation always falls through to the default
        // decision.
        events.beforeNavigate(uri != nullptr ? uri : "");
    }
    return FALSE;  // the default decision
}

void onProgress(GObject* object, GParamSpec*, gpointer self) {
    auto& events = static_cast<BrowserView*>(self)->events();
    if (events.progress)
        events.progress(webkit_web_view_get_estimated_load_progress(WEBKIT_WEB_VIEW(object)));
}

void onTitle(GObject* object, GParamSpec*, gpointer self) {
    auto& events = static_cast<BrowserView*>(self)->events();
    const gchar* title = webkit_web_view_get_title(WEBKIT_WEB_VIEW(object));
    if (events.titleChanged) events.titleChanged(title != nullptr ? title : "");
}

// The owner creates the new view; a null return refuses the window.
GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction*, gpointer self) {
    auto& events = static_cast<BrowserView*>(self)->events();
    WebKitWebView* created = events.newWindow ? events.newWindow() : nullptr;
    return created != nullptr ? GTK_WIDGET(created) : nullptr;
}

}  // namespace

namespace {

// Any domain or code not listed becomes Other: G_IO_ERROR with G_IO_ERROR_CONNECTION_REFUSED gives
// Refused, while G_IO_ERROR_FAILED gives Other.
LoadFailure loadFailureOf(const GError* error) {
    if (error->domain == G_RESOLVER_ERROR) return LoadFailure::NameNotFound;
    if (error->domain == G_TLS_ERROR) return LoadFailure::Insecure;
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
            case G_IO_ERROR_CONNECTION_REFUSED:
                return LoadFailure::Refused;
            case G_IO_ERROR_TIMED_OUT:
                return LoadFailure::TimedOut;
            case G_IO_ERROR_NETWORK_UNREACHABLE:
            case G_IO_ERROR_HOST_UNREACHABLE:
                return LoadFailure::NoNetwork;
            case G_IO_ERROR_NOT_FOUND:
                return LoadFailure::NoFile;
            default:
                return LoadFailure::Other;
        }
    }
    if (error->domain == WEBKIT_NETWORK_ERROR) {
        switch (error->code) {
            case WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST:
                return LoadFailure::NoFile;
            case WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL:
                return LoadFailure::Unsupported;
            case WEBKIT_NETWORK_ERROR_TRANSPORT:
                return LoadFailure::NoNetwork;
            default:
                return LoadFailure::Other;
        }
    }
    return LoadFailure::Other;
}

}  // namespace

// TRUE tells WebKit the failure is handled and no error page of its own is needed. Outcomes: a
// replaced load returns FALSE silently; error pages on with a maker load the custom page; on
// without a maker leave WebKit's page; off ends the load here.
gboolean BrowserView::onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                   gpointer self) {
    auto* me = static_cast<BrowserView*>(self);
    // Set even for a replaced load; the next WEBKIT_LOAD_STARTED in onLoadChanged clears it.
    me->lastLoadFailed_ = true;
    auto& events = me->events();
    // A load replaced by another one is not a failure anyone needs to hear of.
    const bool replaced = g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
                          g_error_matches(error, WEBKIT_POLICY_ERROR,
                                          WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
    const std::string address = uri != nullptr ? uri : "";
    if (!replaced && events.loadFailed) events.loadFailed(address, error->message);
    if (replaced) return FALSE;
    if (me->showErrorPages_ && me->errorPage_) {
        const std::string html = me->errorPage_(address, loadFailureOf(error), error->message);
        // Must be set before the alternate load starts; onLoadChanged swallows exactly one
        // FINISHED event and clears it.
        me->replacingFailedLoad_ = true;
        webkit_web_view_load_alternate_html(me->view_, html.c_str(), address.c_str(), nullptr);
        return TRUE;
    }
    if (me->showErrorPages_) return FALSE;
    // Without its error page the load ends here: nothing else will say it is over.
    me->readyState_ = 4;
    if (events.loadFinished) events.loadFinished();
    return TRUE;
}

namespace {

// Every dialog is marked handled by returning TRUE; answers are set before the owner hears of it,
// so scriptDialog cannot change them.
gboolean onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) {
    auto& events = static_cast<BrowserView*>(self)->events();
    const char* kind = "alert";
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
        case WEBKIT_SCRIPT_DIALOG_ALERT:
            break;
        case WEBKIT_SCRIPT_DIALOG_CONFIRM:
            kind = "confirm";
            webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
            break;
        case WEBKIT_SCRIPT_DIALOG_PROMPT:
            kind = "prompt";
            break;  // unanswered: the page gets null
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
            kind = "beforeunload";
            webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
            break;
    }
    const gchar* message = webkit_script_dialog_get_message(dialog);
    if (events.scriptDialog) events.scriptDialog(kind, message != nullptr ? message : "");
    return TRUE;
}

// Only reported; readyState_ and the other flags are left as they were.
void onTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
    auto& events = static_cast<BrowserView*>(self)->events();
    if (events.webProcessEnded) events.webProcessEnded();
}

}  // namespace

// The destructor disconnects every handler at once by matching this same user-data pointer.
void BrowserView::connectSignals() {
    g_signal_connect(view_, "load-changed", G_CALLBACK(&BrowserView::onLoadChanged), this);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
    g_signal_connect(view_, "notify::estimated-load-progress", G_CALLBACK(onProgress), this);
    g_signal_connect(view_, "notify::title", G_CALLBACK(onTitle), this);
    g_signal_connect(view_, "create", G_CALLBACK(onCreate), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(onTerminated), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(&BrowserView::onLoadFailed), this);
    g_signal_connect(view_, "script-dialog", G_CALLBACK(onScriptDialog), this);
}

// Disconnecting first keeps signals emitted during destruction from reaching a half-destroyed
// object; the final unref balances the constructor's ref_sink, and the content manager goes last
// because the view used it.
BrowserView::~BrowserView() {
    g_signal_handlers_disconnect_by_data(view_, this);
    if (GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(view_)))
        gtk_container_remove(GTK_CONTAINER(parent), GTK_WIDGET(view_));
    gtk_widget_destroy(GTK_WIDGET(view_));
    g_object_unref(view_);
    g_object_unref(content_);
}

// readyState_ follows the load: STARTED and REDIRECTED give 1, COMMITTED 3, FINISHED 4; no code in
// this class sets 2.
void BrowserView::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    auto* me = static_cast<BrowserView*>(self);
    switch (event) {
        case WEBKIT_LOAD_STARTED:
            me->readyState_ = 1;
            me->lastLoadFailed_ = false;
            if (me->events_.loadStarted) me->events_.loadStarted();
            break;
        case WEBKIT_LOAD_REDIRECTED:
            me->readyState_ = 1;
            break;
        case WEBKIT_LOAD_COMMITTED:
            me->readyState_ = 3;
            if (me->events_.loadCommitted) me->events_.loadCommitted();
            break;
        case WEBKIT_LOAD_FINISHED:
            // The failed load ends too, after its replacement has begun: only the replacement's end counts.
            if (me->replacingFailedLoad_) {
                me->replacingFailedLoad_ = false;
                break;
            }
            me->readyState_ = 4;
            if (me->events_.loadFinished) me->events_.loadFinished();
            break;
    }
}

void BrowserView::navigate(const std::string& uri) {
    // Set before loading so that waitLoaded called right afterwards does not see the previous
    // document's 4.
    readyState_ = 1;
    webkit_web_view_load_uri(view_, uri.c_str());
}

void BrowserView::loadHtml(const std::string& html, const std::string& baseUri) {
    readyState_ = 1;
    // An empty base address is passed as null rather than as "".
    webkit_web_view_load_html(view_, html.c_str(), baseUri.empty() ? nullptr : baseUri.c_str());
}

std::string BrowserView::uri() const {
    const gchar* u = webkit_web_view_get_uri(view_);
    return u != nullptr ? u : "";
}

// Each iteration may block until some event arrives, so the deadline is checked only between
// events and the wait can run past timeout; a page already at 4 returns true without iterating.
bool BrowserView::waitLoaded(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (readyState_ != 4 && std::chrono::steady_clock::now() < deadline)
        g_main_context_iteration(nullptr, TRUE);
    return readyState_ == 4;
}

std::string BrowserView::runSync(
    const std::function<void(GCancellable*, GAsyncReadyCallback, gpointer)>& start, bool functionCall,
    std::chrono::milliseconds timeout) {
    // Blocking here while the page is blocked on us could only end in a timeout, so the call is
    // refused at once.
    if (pageWaiting_) throw ScriptError("the page is waiting in a call of its own");
    auto call = std::make_shared<PendingCall>();
    call->functionCall = functionCall;
    GCancellable* cancellable = g_cancellable_new();
    // onScriptDone deletes this holder; it keeps the PendingCall alive however late WebKit
    // answers.
    start(cancellable, &onScriptDone, new std::shared_ptr<PendingCall>(call));
    if (!call->finished) {
        GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
        call->loop = loop;
        Deadline deadline{loop};
        // The timer's data is the stack Deadline, so the timer must be gone before this function
        // returns: it removes itself when it fires, otherwise the source is removed after the
        // wait.
        const guint timer = g_timeout_add(static_cast<guint>(timeout.count()), &onTimeout, &deadline);
        // A static count shared by every view: anything run by the nested loop can see that a wait
        // is in progress.
        ++syncCallsWaiting_;
        g_main_loop_run(loop);
        --syncCallsWaiting_;
        if (!deadline.passed) g_source_remove(timer);
        call->loop = nullptr;
        g_main_loop_unref(loop);
    }
    const bool finished = call->finished;
    // Cancelling asks WebKit to drop the call; onScriptDone may still run later and writes only
    // into the orphaned PendingCall.
    if (!finished) g_cancellable_cancel(cancellable);
    g_object_unref(cancellable);
    if (!finished)
        throw ScriptTimeout("the page did not answer within " + std::to_string(timeout.count()) + " ms");
    if (call->failed) throw ScriptError(call->error);
    return std::move(call->result);
}

std::string BrowserView::evalSync(std::string_view script, const std::string& world,
                                  std::chrono::milliseconds timeout) {
    const std::string code(script);
    return runSync(
        [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
            webkit_web_view_evaluate_javascript(view_, code.c_str(), static_cast<gssize>(code.size()),
                                                world.empty() ? nullptr : world.c_str(), nullptr, c, cb,
                                                data);
        },
        false, timeout);
}

// Each pair becomes a string entry of an a{sv} dictionary, which WebKit exposes to the body as a
// named parameter: {"q", "x"} lets the body read q as "x".
std::string BrowserView::callSync(std::string_view body,
                                  std::initializer_list<std::pair<const char*, std::string_view>> args,
                                  const std::string& world, std::chrono::milliseconds timeout) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    for (const auto& [name, value] : args) {
        // GVariant strings must be UTF-8; a page's text could carry anything.
        const std::string text = text::isValidUtf8(value) ? std::string(value) : text::toValidUtf8(value);
        // The floating string variant is consumed by the builder, so nothing here frees it.
        g_variant_builder_add(&builder, "{sv}", name, g_variant_new_string(text.c_str()));
    }
    GVariant* arguments = g_variant_builder_end(&builder);
    const std::string code(body);
    return runSync(
        [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
            webkit_web_view_call_async_javascript_function(
                view_, code.c_str(), static_cast<gssize>(code.size()), arguments,
                world.empty() ? nullptr : world.c_str(), nullptr, c, cb, data);
        },
        true, timeout);
}

namespace {

// A script's failure handler, kept only while its view lives: an answer may come after the view is gone.
struct ExecHandler {
    // Built from the view's alive_, which no other code in this class copies, so it expires when
    // the BrowserView is destroyed.
    std::weak_ptr<bool> viewAlive;
    std::function<void(const std::string&)> failed;
    std::function<void()> ran;
};

// The unique_ptr frees the handler on every return path. No error calls ran; a JavaScript
// exception calls failed and then ran; any other error calls failed only.
void onExecDone(GObject* source, GAsyncResult* res, gpointer data) {
    std::unique_ptr<ExecHandler> handler(static_cast<ExecHandler*>(data));
    GError* err = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), res, &err);
    if (value != nullptr) g_object_unref(value);
    // Checked after finishing, since the view may have been destroyed while the script was in
    // flight.
    const bool alive = !handler->viewAlive.expired();
    if (err != nullptr) {
        // A script that threw still ran; only a page that went away did not.
        const bool ran = err->domain == WEBKIT_JAVASCRIPT_ERROR;
        if (handler->failed && alive) handler->failed(err->message);
        g_error_free(err);
        if (!ran) return;
    }
    if (handler->ran && alive) handler->ran();
}

}  // namespace

void BrowserView::execScript(std::string_view script, std::function<void(const std::string&)> failed,
                             std::function<void()> ran) {
    const std::string code(script);
    // Ownership of the handler passes to onExecDone; with no cancellable, WebKit always calls it,
    // even after the view is gone.
    auto* handler = new ExecHandler{alive_, std::move(failed), std::move(ran)};
    webkit_web_view_evaluate_javascript(view_, code.c_str(), static_cast<gssize>(code.size()), nullptr,
                                        nullptr, nullptr, &onExecDone, handler);
}

// With no realized window there is nothing to deliver to, so the key is dropped silently.
void sendKeyIn(GtkWidget* widget, guint keyval, GdkEventType type) {
    GdkWindow* window = gtk_widget_get_window(widget);
    if (window == nullptr) return;
    GdkDisplay* display = gdk_window_get_display(window);
    GdkEvent* event = gdk_event_new(type);
    // gdk_event_free releases the event's window, so the event takes its own reference here.
    event->key.window = GDK_WINDOW(g_object_ref(window));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = keyval;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    // The first keymap entry supplies the hardware code; with none it stays 0 and only keyval
    // identifies the key.
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count) &&
        count > 0)
        event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    g_free(keys);
    // Attaches the seat's keyboard, so the event carries a keyboard device.
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    gtk_widget_event(widget, event);
    gdk_event_free(event);
}

void typeKeyIn(GtkWidget* widget, guint keyval) {
    sendKeyIn(widget, keyval, GDK_KEY_PRESS);
    sendKeyIn(widget, keyval, GDK_KEY_RELEASE);
}

void BrowserView::sendKey(guint keyval, GdkEventType type) {
    sendKeyIn(widget(), keyval, type);
}

void BrowserView::typeKey(guint keyval) {
    typeKeyIn(widget(), keyval);
}

// Screen coordinates become window-relative by subtracting the window origin, then are clamped
// into the allocation: origin (100,50), size 800×600 and a click at (1000,60) give x=799, y=10,
// with x_root/y_root kept raw.
void BrowserView::clickAt(int screenX, int screenY) {
    GdkWindow* window = gtk_widget_get_window(widget());
    if (window == nullptr) return;
    int originX = 0, originY = 0;
    gdk_window_get_origin(window, &originX, &originY);
    const int width = gtk_widget_get_allocated_width(widget()),
              height = gtk_widget_get_allocated_height(widget());
    GdkDisplay* display = gdk_window_get_display(window);
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->button.window = GDK_WINDOW(g_object_ref(window));
        event->button.send_event = TRUE;
        event->button.time = GDK_CURRENT_TIME;
        event->button.button = 1;
        // max(...,0) keeps the upper bound from falling below the lower one for a zero-sized
        // widget, which std::clamp requires.
        event->button.x = std::clamp(screenX - originX, 0, std::max(width - 1, 0));
        event->button.y = std::clamp(screenY - originY, 0, std::max(height - 1, 0));
        event->button.x_root = screenX;
        event->button.y_root = screenY;
        gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(display)));
        gtk_widget_event(widget(), event);
        gdk_event_free(event);
    }
}

void BrowserView::setTextZoom(double level) {
    // Only text scales because the constructor turned on zoom_text_only.
    webkit_web_view_set_zoom_level(view_, level);
}

// Added to the view's content manager and injected at document start of pages loaded afterwards;
// an empty world means the page's own world.
void BrowserView::addUserScript(std::string_view source, bool allFrames, const std::string& world) {
    const std::string code(source);
    const auto frames =
        allFrames ? WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES : WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
    const auto when = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
    WebKitUserScript* script =
        world.empty()
            ? webkit_user_script_new(code.c_str(), frames, when, nullptr, nullptr)
            : webkit_user_script_new_for_world(code.c_str(), frames, when, world.c_str(), nullptr, nullptr);
    webkit_user_content_manager_add_script(content_, script);
    webkit_user_script_unref(script);
}

void BrowserView::addStyleSheet(std::string_view css) {
    const std::string text(css);
    WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
        text.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content_, sheet);
    webkit_user_style_sheet_unref(sheet);
}

void BrowserView::addStyleSheetFile(const std::string& hostPath) {
    // Any failure reading the file propagates before the content manager is touched.
    addStyleSheet(fs::readWholeFile(hostPath));
}

}  // namespace vlm::web
