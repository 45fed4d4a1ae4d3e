#include "navigator/web/PageBridge.h"

#include <unistd.h>

#include <fstream>
#include <random>

#include "navigator/web/PageBridgeProtocol.h"

namespace vlm::web {

namespace {

namespace protocol = bridgeprotocol;

PageBridge* gInstance = nullptr;

std::string newToken() {
    std::random_device device;
    std::string token;
    for (int i = 0; i < 4; ++i) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", device());
        token += part;
    }
    return token;
}

pid_t parentOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto end = line.rfind(')');  // the command name may hold anything, even spaces and ")"
    if (end == std::string::npos) return 0;
    char state = 0;
    int parent = 0;
    return std::sscanf(line.c_str() + end + 1, " %c %d", &state, &parent) == 2 ? parent : 0;
}

// Only our own web processes may talk to us (WebKit starts them, possibly through its sandbox
// launcher): any other process of the user could otherwise ask for a page's token.
gboolean onAuthorizePeer(GDBusAuthObserver*, GIOStream*, GCredentials* credentials, gpointer) {
    if (credentials == nullptr || g_credentials_get_unix_user(credentials, nullptr) != getuid()) return FALSE;
    pid_t pid = g_credentials_get_unix_pid(credentials, nullptr);
    for (int generation = 0; generation < 3 && pid > 1; ++generation) {
        pid = parentOf(pid);
        if (pid == getpid()) return TRUE;
    }
    return FALSE;
}

void onInitializeWebExtensions(WebKitWebContext* context, gpointer address) {
    webkit_web_context_set_web_extensions_initialization_user_data(
        context, g_variant_new("(s)", static_cast<const char*>(address)));
}

}  // namespace

PageBridge& PageBridge::instance(const std::filesystem::path& extensionsFolder) {
    if (gInstance == nullptr) gInstance = new PageBridge(extensionsFolder);  // lives as long as the process
    return *gInstance;
}

PageBridge* PageBridge::existing() {
    return gInstance;
}

PageBridge::PageBridge(const std::filesystem::path& extensionsFolder) {
    introspection_ = g_dbus_node_info_new_for_xml(protocol::kIntrospection, nullptr);
    gchar* guid = g_dbus_generate_guid();
    GError* error = nullptr;
    // An abstract socket with a random name, open to the web processes of this program only.
    GDBusAuthObserver* observer = g_dbus_auth_observer_new();
    g_signal_connect(observer, "authorize-authenticated-peer", G_CALLBACK(onAuthorizePeer), nullptr);
    server_ = g_dbus_server_new_sync("unix:tmpdir=/tmp", G_DBUS_SERVER_FLAGS_AUTHENTICATION_REQUIRE_SAME_USER,
                                     guid, observer, nullptr, &error);
    g_object_unref(observer);
    g_free(guid);
    if (server_ == nullptr) {
        g_warning("the page bridge cannot listen: %s", error->message);
        g_error_free(error);
        return;
    }
    g_signal_connect(server_, "new-connection", G_CALLBACK(&PageBridge::onNewConnection), this);
    g_dbus_server_start(server_);
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_set_web_extensions_directory(context, extensionsFolder.c_str());
    g_signal_connect_data(
        context, "initialize-web-extensions", G_CALLBACK(onInitializeWebExtensions),
        g_strdup(g_dbus_server_get_client_address(server_)), [](gpointer data, GClosure*) { g_free(data); },
        GConnectFlags(0));
}

gboolean PageBridge::onNewConnection(GDBusServer*, GDBusConnection* connection, gpointer self) {
    auto* me = static_cast<PageBridge*>(self);
    if (g_dbus_connection_register_object(connection, protocol::kObjectPath,
                                          me->introspection_->interfaces[0], vtable(), me, nullptr,
                                          nullptr) == 0)
        return FALSE;
    me->connections_.push_back(G_DBUS_CONNECTION(g_object_ref(connection)));
    g_signal_connect(connection, "closed", G_CALLBACK(&PageBridge::onClosed), me);
    return TRUE;
}

void PageBridge::onClosed(GDBusConnection* connection, gboolean, GError*, gpointer self) {
    auto* me = static_cast<PageBridge*>(self);
    std::erase(me->connections_, connection);
    g_object_unref(connection);
}

void PageBridge::onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                              GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    auto* me = static_cast<PageBridge*>(self);
    guint64 page = 0;
    if (g_strcmp0(method, "Open") == 0) {
        const gchar* uri = nullptr;
        g_variant_get(parameters, "(t&s)", &page, &uri);
        me->open(invocation, page, uri);
    } else {
        const gchar *token = nullptr, *member = nullptr, *arguments = nullptr;
        g_variant_get(parameters, "(t&s&s&s)", &page, &token, &member, &arguments);
        me->call(invocation, page, token, member, arguments);
    }
}

const GDBusInterfaceVTable* PageBridge::vtable() {
    static const GDBusInterfaceVTable table = {&PageBridge::onMethodCall, nullptr, nullptr, {}};
    return &table;
}

void PageBridge::attach(WebKitWebView* view, Client client) {
    detach(view);
    entries_.push_back(Entry{view, std::move(client), {}, std::nullopt});
}

void PageBridge::detach(WebKitWebView* view) {
    entries_.remove_if([view](const Entry& e) { return e.view == view; });
}

std::optional<bool> PageBridge::documentTrusted(WebKitWebView* view) const {
    for (const Entry& e : entries_)
        if (e.view == view) return e.trusted;
    return std::nullopt;
}

PageBridge::Entry* PageBridge::entryForPage(guint64 page) {
    // Asked each time: the page's identifier is the view's own, whichever web process shows it now.
    for (Entry& e : entries_)
        if (webkit_web_view_get_page_id(e.view) == page) return &e;
    return nullptr;
}

void PageBridge::open(GDBusMethodInvocation* invocation, guint64 page, const std::string& uri) {
    Entry* entry = entryForPage(page);
    if (entry == nullptr) {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(ss)", "", "[]"));
        return;
    }
    // The page's previous document loses its bridge here, before the new one runs any script.
    entry->token.clear();
    const bool trusted = entry->client.trusted && entry->client.trusted(uri);
    entry->trusted = trusted;
    if (trusted) entry->token = newToken();
    const std::string token = entry->token, members = trusted ? entry->client.members : "[]";
    auto created = entry->client.documentCreated;
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ss)", token.c_str(), members.c_str()));
    if (created) created(uri, trusted);
}

void PageBridge::call(GDBusMethodInvocation* invocation, guint64 page, const std::string& token,
                      const std::string& member, const std::string& arguments) {
    Entry* entry = entryForPage(page);
    std::string reply;
    if (entry == nullptr || entry->token.empty() || token != entry->token || !entry->client.call) {
        reply = R"({"error":"window.external is not available to this page"})";
    } else {
        auto handler = entry->client.call;  // the entry may go while the call runs
        reply = handler(member, arguments);
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", reply.c_str()));
}

}  // namespace vlm::web
