#pragma once
// The navigator's end of the page bridge: a private D-Bus server that the page-bridge module of each
// web process connects to. A view that offers window.external registers here; the module asks, for
// each new top document of a page, whether it gets the bridge, and every call carries the token of
// the document that makes it. Trust is decided once per document, from the address the document was
// created with, never from the view's current address.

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
    std::string address() const {
        return server_ != nullptr ? g_dbus_server_get_client_address(server_) : "";
    }

    PageBridge(const PageBridge&) = delete;
    PageBridge& operator=(const PageBridge&) = delete;

private:
    struct Entry {
        WebKitWebView* view;
        Client client;
        std::string token;  // of the current top document; empty when it has no bridge
        std::optional<bool> trusted;
    };

    explicit PageBridge(const std::filesystem::path& extensionsFolder);
    Entry* entryForPage(guint64 page);
    void open(GDBusMethodInvocation* invocation, guint64 page, const std::string& uri);
    void call(GDBusMethodInvocation* invocation, guint64 page, const std::string& token,
              const std::string& member, const std::string& arguments);

    static const GDBusInterfaceVTable* vtable();
    static gboolean onNewConnection(GDBusServer*, GDBusConnection* connection, gpointer self);
    static void onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
    static void onClosed(GDBusConnection* connection, gboolean, GError*, gpointer self);

    GDBusServer* server_ = nullptr;
    GDBusNodeInfo* introspection_ = nullptr;
    std::vector<GDBusConnection*> connections_;
    std::list<Entry> entries_;  // stable while a call runs nested main loops
};

}  // namespace vlm::web
