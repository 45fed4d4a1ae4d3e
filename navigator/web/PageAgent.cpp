/*
 * Carries out the highlight logic's page operations through an agent script that runs inside a
 * BrowserView, in its own script world named kWorld. The constructor installs the script, taken
 * from the resources compiled into the program, and listens on the "vlmEvents" message channel.
 * Script errors and anchor clicks arrive there and go to the Events callbacks. Each operation goes
 * through run(), which synchronously calls __vlmAgent.run with the operation's name and its
 * arguments as JSON text, and parses the JSON answer. Snapshot answers come as compact row arrays,
 * and documentFrom turns them into spatial structures. Style sheets are resolved to host paths and
 * added to the view only once per URL.
 */
#include "navigator/web/PageAgent.h"

#include <algorithm>

#include <gio/gio.h>
#include <nlohmann/json.hpp>

extern "C" {
#include "navigator/web/WebResources.h"
}

namespace vlm::web {

namespace {

using nlohmann::json;
using spatial::DocumentError;

// The agent names an element by its frame, the kind name of its collection and its index in that
// collection.
json refJson(spatial::ElementRef r) {
    return {{"frame", r.frame}, {"kind", std::string(spatial::kindName(r.collection))}, {"index", r.index}};
}

// Reads four numbers in a row, starting at `first`, in the order ElementBox declares them. A row
// that is too short makes at() throw a json exception, which snapshot() turns into a
// DocumentError.
spatial::ElementBox boxAt(const json& row, size_t first) {
    return {row.at(first).get<double>(), row.at(first + 1).get<double>(), row.at(first + 2).get<double>(),
            row.at(first + 3).get<double>()};
}

// A link row is [index, four box numbers, hrefHasFragmentMark, markupNamesAreaOrShape], so it
// reads columns 0, 1 to 4, 5 and 6. A field row is [kind, index, four box numbers, type, value],
// so it reads columns 0, 1, 2 to 5, 6 and 7. An unreadable document carries only its error text.
spatial::DocumentSnapshot documentFrom(const json& doc) {
    spatial::DocumentSnapshot out;
    out.readable = doc.at("ok").get<bool>();
    if (!out.readable) {
        out.error = doc.value("error", std::string());
        return out;
    }
    for (const json& row : doc.at("links")) {
        spatial::SnapshotLink link;
        link.index = row.at(0).get<int>();
        link.box = boxAt(row, 1);
        link.hrefHasFragmentMark = row.at(5).get<bool>();
        link.markupNamesAreaOrShape = row.at(6).get<bool>();
        out.links.push_back(std::move(link));
    }
    for (const json& row : doc.at("fields")) {
        spatial::SnapshotField field;
        // The kind must be one that collectionOfKind knows; otherwise value() throws.
        field.collection = spatial::collectionOfKind(row.at(0).get<std::string>()).value();
        field.index = row.at(1).get<int>();
        field.box = boxAt(row, 2);
        field.type = row.at(6).get<std::string>();
        field.value = row.at(7).get<std::string>();
        out.fields.push_back(std::move(field));
    }
    return out;
}

std::optional<std::string> hostPathOfFileUrl(std::string_view url) {
    constexpr std::string_view scheme = "file://";
    if (url.substr(0, scheme.size()) != scheme) return std::nullopt;
    std::string path(url.substr(scheme.size()));
    if (path.empty() || path.front() != '/') return std::nullopt;
    return path;
}

}  // namespace

PageAgent::UrlResolver fileUrlResolver(const platform::DriveMap& drives) {
    // The lambda captures the drive map by copy, so the resolver does not depend on the caller's
    // map staying alive.
    return [drives](std::string_view url) -> std::optional<std::string> {
        constexpr std::string_view scheme = "file:///";
        if (url.substr(0, scheme.size()) != scheme) return std::nullopt;
        std::string path(url.substr(scheme.size()));
        if (path.size() >= 2 && path[1] == ':') {
            std::replace(path.begin(), path.end(), '/', '\\');
            const auto host = drives.toHost(path);
            return host ? std::optional<std::string>(host->string()) : std::nullopt;
        }
        return hostPathOfFileUrl(url);
    };
}

std::string pageAgentScript() {
    return webScript("page-agent.js");
}

std::string webScript(const std::string& name) {
    // Registers the compiled-in resource bundle once per process, on the first call; later calls
    // skip it.
    static const bool registered = (vlm_web_register_resource(), true);
    (void)registered;
    GBytes* bytes = g_resource_lookup_data(vlm_web_get_resource(), ("/vlm/web/scripts/" + name).c_str(),
                                           G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (bytes == nullptr) throw std::runtime_error("no script " + name + " in the program");
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // Copies the bytes out before releasing the GBytes that owns them.
    std::string script(data, size);
    g_bytes_unref(bytes);
    return script;
}

PageAgent::PageAgent(BrowserView& view, UrlResolver resolver)
    : view_(view), resolver_(resolver ? std::move(resolver) : UrlResolver(&hostPathOfFileUrl)) {
    // Loaded once and shared by every agent in the process.
    static const std::string script = pageAgentScript();
    view_.addUserScript(script, false, kWorld);
    // The handler lives in kWorld, the same world the agent script and run()'s calls use.
    webkit_user_content_manager_register_script_message_handler_in_world(view_.contentManager(), "vlmEvents",
                                                                         kWorld);
    // The handler id is kept so the destructor can disconnect it before it unregisters the
    // channel.
    messageHandler_ = g_signal_connect(view_.contentManager(), "script-message-received::vlmEvents",
                                       G_CALLBACK(&PageAgent::onMessage), this);
}

PageAgent::~PageAgent() {
    g_signal_handler_disconnect(view_.contentManager(), messageHandler_);
    webkit_user_content_manager_unregister_script_message_handler_in_world(view_.contentManager(),
                                                                           "vlmEvents", kWorld);
}

void PageAgent::onMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
    auto* agent = static_cast<PageAgent*>(self);
    gchar* raw = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    const std::string text = raw != nullptr ? raw : "";
    g_free(raw);
    // Parsing does not throw: text that is not JSON, or JSON that is not an object, is ignored.
    const json message = json::parse(text, nullptr, false);
    if (!message.is_object()) return;
    const std::string type = message.value("type", std::string());
    // Missing fields default to empty text or 0. Messages of other types, or with no callback set,
    // are dropped.
    if (type == "error" && agent->events_.scriptError) {
        agent->events_.scriptError({message.value("message", std::string()),
                                    message.value("url", std::string()), message.value("line", 0),
                                    message.value("column", 0)});
    } else if (type == "anchor" && agent->events_.anchorClicked) {
        agent->events_.anchorClicked(message.value("name", std::string()));
    }
}

void PageAgent::setBodyScroll(bool on) {
    run("setBodyScroll", json{{"on", on}}.dump());
}

bool PageAgent::bindAnchor(const std::string& name) {
    // The agent's answer must be a JSON boolean; get<bool>() throws otherwise.
    return json::parse(run("bindAnchor", json{{"name", name}}.dump())).get<bool>();
}

std::string PageAgent::run(const char* operation, const std::string& argsJson) {
    try {
        // The arguments travel as named parameters, with args kept as JSON text. The call waits at
        // most timeout_.
        return view_.callSync("return __vlmAgent.run(operation, args);",
                              {{"operation", operation}, {"args", argsJson}}, kWorld, timeout_);
    } catch (const ScriptError& e) {
        // Becomes the access layer's error, prefixed with the operation's name, for example
        // "click: ...".
        throw DocumentError(std::string(operation) + ": " + e.what());
    }
}

int PageAgent::readyState() {
    return view_.readyState();
}

spatial::ControlSize PageAgent::controlSize() {
    // The view's allocated size in pixels, measured on the GTK side rather than by the script.
    return {gtk_widget_get_allocated_width(view_.widget()), gtk_widget_get_allocated_height(view_.widget())};
}

spatial::PageSnapshot PageAgent::snapshot() {
    try {
        // The answer is an object with framesCount, metas as name/value pairs, frames, and top.
        // Any missing key or wrong type ends in a DocumentError.
        const json page = json::parse(run("snapshot", "{}"));
        spatial::PageSnapshot out;
        out.framesCount = page.at("framesCount").get<int>();
        for (const json& m : page.at("metas"))
            out.metas.emplace_back(m.at(0).get<std::string>(), m.at(1).get<std::string>());
        for (const json& f : page.at("frames")) out.frames.push_back(documentFrom(f));
        out.top = documentFrom(page.at("top"));
        return out;
    } catch (const json::exception& e) {
        throw DocumentError(std::string("snapshot: unexpected answer: ") + e.what());
    }
}

spatial::ScrollOffsets PageAgent::scrollOffsets() {
    try {
        const json s = json::parse(run("scrollOffsets", "{}"));
        // The answer is a two-number array.
        return {s.at(0).get<int>(), s.at(1).get<int>()};
    } catch (const json::exception& e) {
        throw DocumentError(std::string("scrollOffsets: unexpected answer: ") + e.what());
    }
}

void PageAgent::scrollBy(int dx, int dy) {
    run("scrollBy", json{{"dx", dx}, {"dy", dy}}.dump());
}

void PageAgent::focusControl() {
    gtk_widget_grab_focus(view_.widget());
}

void PageAgent::createStyleSheet(int, std::string_view url) {
    // The sheet is a user style sheet of the view: it applies to every frame at once, so one addition
    // per URL is enough. A sheet that cannot be read leaves the pages as their authors made them.
    const std::string key(url);
    // The frame argument is not used. The URL is recorded before it is resolved, so a URL that
    // fails is not tried again either.
    if (sheets_.contains(key)) return;
    sheets_.insert(key);
    const std::optional<std::string> path = resolver_(url);
    if (!path) return;
    try {
        view_.addStyleSheetFile(*path);
    } catch (const std::exception&) {
    }
}

void PageAgent::highlightLink(std::optional<spatial::ElementRef> previous, spatial::ElementRef link) {
    // With no previous link, "previous" is sent as JSON null.
    run("highlightLink",
        json{{"previous", previous ? refJson(*previous) : json()}, {"link", refJson(link)}}.dump());
}

std::string PageAgent::replaceFieldStyle(spatial::ElementRef field, std::string_view style) {
    // Returns the agent's string answer for the field.
    return json::parse(run("replaceFieldStyle", json{{"ref", refJson(field)}, {"style", style}}.dump()))
        .get<std::string>();
}

void PageAgent::setCssText(spatial::ElementRef element, std::string_view style) {
    run("setCssText", json{{"ref", refJson(element)}, {"style", style}}.dump());
}

void PageAgent::blur(spatial::ElementRef element) {
    run("blur", json{{"ref", refJson(element)}}.dump());
}

void PageAgent::click(spatial::ElementRef element) {
    run("click", json{{"ref", refJson(element)}}.dump());
}

std::string PageAgent::value(spatial::ElementRef field) {
    return json::parse(run("value", json{{"ref", refJson(field)}}.dump())).get<std::string>();
}

std::string PageAgent::setValue(spatial::ElementRef field, std::string_view text) {
    // Returns the agent's string answer after setting the text.
    return json::parse(run("setValue", json{{"ref", refJson(field)}, {"text", text}}.dump()))
        .get<std::string>();
}

}  // namespace vlm::web
