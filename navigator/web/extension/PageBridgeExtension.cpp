// The page-bridge module, loaded by WebKit into every web process the navigator starts.
//
// Why a module: trust belongs to a document, and only the web process sees documents being made.
// When the window of a top document is created (window-object-cleared, before any of its scripts),
// the module asks the navigator, synchronously, whether this page and this address may have the
// bridge. The navigator answers with a token for that one document, or with nothing. Only then is
// window.external installed, in that document alone; its channel is a native function held in the
// module's memory, so there is no mark a page could learn and nothing in frames or pop-ups. The next
// document of the page ends the old one's bridge on both sides: the module drops it, and the
// navigator stops accepting its token. Calls block the page's thread on a D-Bus call, which is what
// keeps them synchronous for the page; the navigator never waits on the page while it answers.
// The navigator does not take this module's word for which page it speaks for: before asking, the
// module sends a one-time proof to the page's view through WebKit, which delivers a web process's
// messages only to the views that process shows, and repeats the proof in its question.
//
// What the bridge does not keep out: a frame of the trusted document's own origin can run code in the
// document's realm (parent.Function('...')() runs as the parent), and so can call window.external as
// the document. The same origin is the same author, who could as well have put that code in the
// document itself; a frame of any other origin cannot, and that is the line that is held.

#include <JavaScriptCore/JavaScript.h>
#include <webkit2/webkit-web-extension.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "navigator/web/PageBridgeProtocol.h"
#include "navigator/web/extension/BridgeShim.h"

namespace {

namespace protocol = vlm::web::bridgeprotocol;

GDBusConnection* gNavigator = nullptr;
std::string gAddress;

// The navigator may turn a connection away while others crowd it; the next top document asks again.
bool connected() {
    if (gNavigator != nullptr && g_dbus_connection_is_closed(gNavigator)) g_clear_object(&gNavigator);
    if (gNavigator == nullptr && !gAddress.empty())
        gNavigator = g_dbus_connection_new_for_address_sync(
            gAddress.c_str(), G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT, nullptr, nullptr, nullptr);
    return gNavigator != nullptr;
}

// The bridge of one trusted top document.
struct Document {
    guint64 page = 0;
    std::string token;
    std::string mediaKey;
    JSGlobalContextRef context = nullptr;  // the document's window, in the page's world
    JSObjectRef lookup = nullptr;          // the shim's member lookup, kept alive while the document is
    std::vector<std::string> members;

    ~Document() {
        if (lookup != nullptr) JSValueUnprotect(context, lookup);
        if (context != nullptr) JSGlobalContextRelease(context);
    }
};

// The current bridged document of each page; what the JavaScript objects hold is only a weak reference.
std::map<guint64, std::shared_ptr<Document>> gDocuments;
using DocumentRef = std::weak_ptr<Document>;

std::string toUtf8(JSStringRef text) {
    const size_t size = JSStringGetMaximumUTF8CStringSize(text);
    std::string out(size, '\0');
    out.resize(JSStringGetUTF8CString(text, out.data(), size) - 1);
    return out;
}

std::string toUtf8(JSContextRef context, JSValueRef value) {
    JSStringRef text = JSValueToStringCopy(context, value, nullptr);
    if (text == nullptr) return {};
    std::string out = toUtf8(text);
    JSStringRelease(text);
    return out;
}

JSValueRef makeString(JSContextRef context, const std::string& text) {
    JSStringRef s = JSStringCreateWithUTF8CString(text.c_str());
    JSValueRef value = JSValueMakeString(context, s);
    JSStringRelease(s);
    return value;
}

std::shared_ptr<Document> documentOf(JSObjectRef object) {
    auto* ref = static_cast<DocumentRef*>(JSObjectGetPrivate(object));
    return ref != nullptr ? ref->lock() : nullptr;
}

void finalizeRef(JSObjectRef object) {
    delete static_cast<DocumentRef*>(JSObjectGetPrivate(object));
}

// send(member, argumentsJson) → the navigator's reply as JSON text.
JSValueRef send(JSContextRef context, JSObjectRef function, JSObjectRef, size_t count,
                const JSValueRef args[], JSValueRef*) {
    const std::shared_ptr<Document> document = documentOf(function);
    if (document == nullptr || count < 2 || gNavigator == nullptr)
        return makeString(context, R"({"error":"window.external is not available to this page"})");
    const std::string member = toUtf8(context, args[0]);
    const std::string arguments = toUtf8(context, args[1]);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        gNavigator, nullptr, protocol::kObjectPath, protocol::kInterface, "Call",
        g_variant_new("(tsss)", document->page, document->token.c_str(), member.c_str(), arguments.c_str()),
        G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, G_MAXINT, nullptr, &error);
    if (reply == nullptr) {
        g_error_free(error);
        return makeString(context, R"({"error":"the navigator did not answer"})");
    }
    const gchar* text = nullptr;
    g_variant_get(reply, "(&s)", &text);
    JSValueRef out = makeString(context, text);
    g_variant_unref(reply);
    return out;
}

// The object pages see as window.external. A member is found only by code of the document itself:
// a frame or a pop-up of the same origin that reaches for parent.external or opener.external reads
// the property from its own window's code, and gets nothing.
bool sameDocument(JSContextRef caller, const Document& document) {
    return JSContextGetGlobalContext(caller) == document.context;
}

bool hasMember(JSContextRef context, JSObjectRef object, JSStringRef name) {
    const std::shared_ptr<Document> document = documentOf(object);
    if (document == nullptr || !sameDocument(context, *document)) return false;
    const std::string n = toUtf8(name);
    for (const std::string& m : document->members)
        if (m == n) return true;
    return false;
}

JSValueRef getMember(JSContextRef context, JSObjectRef object, JSStringRef name, JSValueRef* exception) {
    const std::shared_ptr<Document> document = documentOf(object);
    if (document == nullptr || !sameDocument(context, *document)) return nullptr;
    JSValueRef arg = JSValueMakeString(context, name);
    return JSObjectCallAsFunction(context, document->lookup, nullptr, 1, &arg, exception);
}

bool ignoreWrite(JSContextRef, JSObjectRef, JSStringRef, JSValueRef, JSValueRef*) {
    return true;
}

void memberNames(JSContextRef context, JSObjectRef object, JSPropertyNameAccumulatorRef names) {
    const std::shared_ptr<Document> document = documentOf(object);
    if (document == nullptr || !sameDocument(context, *document)) return;
    for (const std::string& m : document->members) {
        JSStringRef s = JSStringCreateWithUTF8CString(m.c_str());
        JSPropertyNameAccumulatorAddName(names, s);
        JSStringRelease(s);
    }
}

JSClassRef externalClass() {
    static JSClassRef cls = [] {
        JSClassDefinition def = kJSClassDefinitionEmpty;
        def.className = "External";
        def.hasProperty = hasMember;
        def.getProperty = getMember;
        def.setProperty = ignoreWrite;
        def.getPropertyNames = memberNames;
        def.finalize = finalizeRef;
        return JSClassCreate(&def);
    }();
    return cls;
}

JSClassRef sendClass() {
    static JSClassRef cls = [] {
        JSClassDefinition def = kJSClassDefinitionEmpty;
        def.className = "BridgeChannel";
        def.callAsFunction = send;
        def.finalize = finalizeRef;
        return JSClassCreate(&def);
    }();
    return cls;
}

// Asks the navigator about a new top document: its token (empty when it gets no bridge) and the
// members as the navigator's JSON list; false when the navigator did not answer.
bool open(Document& document, WebKitWebPage* page, const char* uri, std::string& members) {
    // The navigator believes the page is ours only if the proof reaches it through WebKit too.
    const std::string proof = protocol::secret();
    webkit_web_page_send_message_to_view(
        page, webkit_user_message_new(protocol::kBindMessage, g_variant_new("(s)", proof.c_str())), nullptr,
        nullptr, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        gNavigator, nullptr, protocol::kObjectPath, protocol::kInterface, "Open",
        g_variant_new("(tss)", document.page, uri != nullptr ? uri : "", proof.c_str()),
        G_VARIANT_TYPE("(sss)"), G_DBUS_CALL_FLAGS_NONE, G_MAXINT, nullptr, nullptr);
    if (reply == nullptr) return false;
    const gchar* token = nullptr;
    const gchar* list = nullptr;
    const gchar* key = nullptr;
    g_variant_get(reply, "(&s&s&s)", &token, &list, &key);
    document.token = token;
    document.mediaKey = key;
    members = list;
    g_variant_unref(reply);
    const auto parsed = nlohmann::json::parse(members, nullptr, false);
    if (parsed.is_array())
        for (const auto& m : parsed)
            if (m.is_array() && !m.empty() && m[0].is_string())
                document.members.push_back(m[0].get<std::string>());
    return true;
}

void install(const std::shared_ptr<Document>& document, const std::string& membersJson) {
    JSGlobalContextRef context = document->context;
    JSStringRef source = JSStringCreateWithUTF8CString(vlm::web::kBridgeShim);
    JSValueRef exception = nullptr;
    JSValueRef factory = JSEvaluateScript(context, source, nullptr, nullptr, 1, &exception);
    JSStringRelease(source);
    if (factory == nullptr || !JSValueIsObject(context, factory)) return;
    JSObjectRef channel = JSObjectMake(context, sendClass(), new DocumentRef(document));
    JSObjectRef external = JSObjectMake(context, externalClass(), new DocumentRef(document));
    JSStringRef membersText = JSStringCreateWithUTF8CString(membersJson.c_str());
    JSValueRef members = JSValueMakeFromJSONString(context, membersText);
    JSStringRelease(membersText);
    if (members == nullptr) return;
    const JSValueRef args[] = {channel, external, members, makeString(context, document->mediaKey)};
    JSValueRef lookup = JSObjectCallAsFunction(context, JSValueToObject(context, factory, nullptr), nullptr,
                                               4, args, &exception);
    if (lookup == nullptr || !JSValueIsObject(context, lookup)) return;
    document->lookup = JSValueToObject(context, lookup, nullptr);
    JSValueProtect(context, document->lookup);
}

void onPageGone(gpointer id, GObject*) {
    gDocuments.erase(reinterpret_cast<guintptr>(id));
}

void onWindowObjectCleared(WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
    if (!webkit_frame_is_main_frame(frame) || !connected()) return;
    const guint64 id = webkit_web_page_get_id(page);
    if (auto old = gDocuments.find(id); old != gDocuments.end()) old->second.reset();  // its bridge is gone
    auto document = std::make_shared<Document>();
    document->page = id;
    // Always asked, so that the navigator learns of every new top document and drops the old token.
    std::string members;
    if (!open(*document, page, webkit_frame_get_uri(frame), members) || document->token.empty()) return;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    document->context = JSGlobalContextRetain(webkit_frame_get_javascript_global_context(frame));
    G_GNUC_END_IGNORE_DEPRECATIONS
    install(document, members);
    if (document->lookup == nullptr) return;
    if (gDocuments.insert_or_assign(id, document).second)
        g_object_weak_ref(G_OBJECT(page), onPageGone, reinterpret_cast<gpointer>(static_cast<guintptr>(id)));
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension*,
                                                                               const GVariant* data) {
    const gchar* address = nullptr;
    if (data == nullptr || !g_variant_is_of_type(const_cast<GVariant*>(data), G_VARIANT_TYPE("(s)"))) return;
    g_variant_get(const_cast<GVariant*>(data), "(&s)", &address);
    gAddress = address;
    connected();
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(onWindowObjectCleared), nullptr);
}
