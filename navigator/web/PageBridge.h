#pragma once
// The navigator's end of the page bridge: a private D-Bus server that the page-bridge module of each
// web process connects to. A view that offers window.external registers here; the module asks, for
// each new top document of a page, whether it gets the bridge, and every call carries the token of
// the document that makes it. Trust is decided once per document, when it is made, never from the
// view's current address later on.
//
// A web process is treated as hostile (a renderer bug gives a page all of it), so nothing it says is
// believed on its word. Which view a document belongs to is learnt from WebKit: the module sends a
// one-time proof to its view through WebKit's own channel, which carries a web process's messages
// only to the views it shows, and must repeat that proof on its D-Bus connection; the token is then
// bound to that connection. Whether the document is trusted needs both the address the module reports
// and the address the navigator itself knows for the view at that moment to be trusted.
//
// The socket lives in a folder of this user's alone; peers are checked before anything is spent on
// them (same user, a web process of ours), and the ones still authenticating are few and short-lived.

#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <vector>

namespace vlm::web {

class PageBridge {
public:
    struct Client {
        // Whether a top document created with this address gets window.external.
        std::function<bool(const std::string& uri)> trusted;
        // A member called by the current trusted document: the reply as JSON text.
        std::function<std::string(const std::string& member, const std::string& arguments)> call;
        // A new top document replaced the page's previous one.
        std::function<void(const std::string& uri, bool trusted)> documentCreated;
        std::string members;  // [name, isProperty] pairs as JSON
    };

    // The one server of the process. The first use hands WebKit the module's folder, so it must come
    // before the first web process starts.
    static PageBridge& instance(const std::filesystem::path& extensionsFolder);
    static PageBridge* existing();

    void attach(WebKitWebView* view, Client client);
    void detach(WebKitWebView* view);
    // Whether the view's current top document was given the bridge; none while no document has been
    // reported for the view (the module is not loaded, or the view has not made one yet).
    std::optional<bool> documentTrusted(WebKitWebView* view) const;
    // The view's current top document when it was given the bridge: its address as the navigator knew
    // it, and the key its own reads of library files carry. Nothing when it has no bridge.
    struct TrustedDocument {
        std::string address;
        std::string mediaKey;
    };
    std::optional<TrustedDocument> trustedDocument(WebKitWebView* view) const;
    std::string address() const { return address_; }

    PageBridge(const PageBridge&) = delete;
    PageBridge& operator=(const PageBridge&) = delete;

private:
    struct Proof {
        std::string text;
        std::string address;  // the view's address as the navigator knew it when the proof came
    };
    struct Entry {
        WebKitWebView* view = nullptr;
        Client client;
        gulong messageHandler = 0;
        std::string token;                  // of the current top document; empty when it has no bridge
        std::string mediaKey;               // its reads of library files carry it
        GDBusConnection* holder = nullptr;  // the connection the token was given to
        std::optional<bool> trusted;
        std::string address;        // of the current top document, as the navigator knew it
        std::vector<Proof> proofs;  // sent by the view's web process, not yet claimed (a few at most)
    };
    // An Open whose proof has not come through WebKit yet.
    struct PendingOpen {
        GDBusMethodInvocation* invocation;
        GDBusConnection* connection;
        guint64 page;
        std::string uri;
        std::string proof;
        guint timeout;
        guint id;
    };

    explicit PageBridge(const std::filesystem::path& extensionsFolder);
    bool listen();
    Entry* entryForPage(guint64 page);
    Entry* entryForView(WebKitWebView* view);
    void open(GDBusMethodInvocation* invocation, GDBusConnection* connection, guint64 page,
              const std::string& uri, const std::string& proof);
    bool tryOpen(const PendingOpen& open);
    void answerOpen(const PendingOpen& open, Entry* entry, const Proof* proof);
    void call(GDBusMethodInvocation* invocation, GDBusConnection* connection, guint64 page,
              const std::string& token, const std::string& member, const std::string& arguments);
    void proofArrived(WebKitWebView* view, const std::string& text);

    static const GDBusInterfaceVTable* vtable();
    static gboolean onIncoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer self);
    static void onAuthenticated(GObject*, GAsyncResult* result, gpointer data);
    static void onMethodCall(GDBusConnection* connection, const gchar*, const gchar*, const gchar*,
                             const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                             gpointer self);
    static void onClosed(GDBusConnection* connection, gboolean, GError*, gpointer self);
    static gboolean onUserMessage(WebKitWebView* view, WebKitUserMessage* message, gpointer self);

    GSocketService* service_ = nullptr;
    GDBusAuthObserver* observer_ = nullptr;
    std::string guid_;
    std::string address_;
    std::filesystem::path socketPath_;
    int authenticating_ = 0;
    GDBusNodeInfo* introspection_ = nullptr;
    std::vector<GDBusConnection*> connections_;
    std::list<Entry> entries_;  // stable while a call runs nested main loops
    std::list<PendingOpen> pendingOpens_;
};

}  // namespace vlm::web
