/*
 * Runs a private D-Bus server on a Unix socket, for the web extensions inside WebKit's web
 * processes. The socket's address reaches them through the initialize-web-extensions user data. A
 * connection is kept only when it comes from a process of this user that descends from this
 * process, and only a few may be authenticating at once. Views are attached with a Client. A
 * page's web process calls Open with the page id, its URI and a proof, and the same proof must
 * also arrive as a WebKit user message for that view. When the client trusts both the URI and the
 * view's address, the bridge issues a fresh token and media key bound to that connection. After
 * that, Call requests reach the client's call handler only with that token, over that connection.
 */
#include "navigator/web/PageBridge.h"

#include <gio/gunixsocketaddress.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "navigator/web/PageBridgeProtocol.h"
#include "platform/fs/HostFiles.h"

namespace vlm::web {

namespace {

namespace protocol = bridgeprotocol;

// The single bridge. The atexit handler and the proof timers have no other way to reach it.
PageBridge* gInstance = nullptr;

// The fields after the command name's closing parenthesis are the state and then the parent's pid.
// For example, "812 (a) b) S 800 ..." is cut after the last ')', so it reads "S" and 800. Gives 0
// when the file cannot be read.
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
bool ourWebProcess(GCredentials* credentials) {
    if (credentials == nullptr || g_credentials_get_unix_user(credentials, nullptr) != getuid()) return false;
    pid_t pid = g_credentials_get_unix_pid(credentials, nullptr);
    // Climbs at most three parents. For a web process started through a launcher, generation 0
    // reaches the launcher and generation 1 reaches us. Pid 1 and the 0 of a failed read stop the
    // climb.
    for (int generation = 0; generation < 3 && pid > 1; ++generation) {
        pid = parentOf(pid);
        if (pid == getpid()) return true;
    }
    return false;
}

// The same test again, on the credentials D-Bus authentication establishes.
gboolean onAuthorizePeer(GDBusAuthObserver*, GIOStream*, GCredentials* credentials, gpointer) {
    return ourWebProcess(credentials) ? TRUE : FALSE;
}

void onInitializeWebExtensions(WebKitWebContext* context, gpointer address) {
    // The extension receives the address as a one-string tuple.
    webkit_web_context_set_web_extensions_initialization_user_data(
        context, g_variant_new("(s)", static_cast<const char*>(address)));
}

// A web process authenticates at once; a peer that holds a connection open without doing so costs a
// thread and a descriptor while it does, so only a few may, and not for long.
constexpr int kMostAuthenticating = 8;
constexpr guint kAuthenticationSeconds = 5;
// How long an Open waits for its proof to come through WebKit; both leave the web process together.
constexpr guint kProofMilliseconds = 3000;
// Proofs kept per view that no Open claimed (a hostile web process may send any number).
constexpr std::size_t kMostProofs = 4;

// One connection in its D-Bus handshake. It is allocated in onIncoming and freed in
// onAuthenticated, and counter points at the bridge's authenticating_.
struct Authenticating {
    PageBridge* bridge;
    GCancellable* cancellable;
    guint timeout;
    int* counter;
};

}  // namespace

PageBridge& PageBridge::instance(const std::filesystem::path& extensionsFolder) {
    // Only the first call's folder counts; later arguments are ignored.
    if (gInstance == nullptr) gInstance = new PageBridge(extensionsFolder);  // lives as long as the process
    return *gInstance;
}

PageBridge* PageBridge::existing() {
    return gInstance;
}

PageBridge::PageBridge(const std::filesystem::path& extensionsFolder) {
    introspection_ = g_dbus_node_info_new_for_xml(protocol::kIntrospection, nullptr);
    // When listening fails, no extensions folder or address is set, so web processes get no
    // bridge.
    if (!listen()) return;
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_set_web_extensions_directory(context, extensionsFolder.c_str());
    g_signal_connect_data(
        context, "initialize-web-extensions", G_CALLBACK(onInitializeWebExtensions),
        g_strdup(address_.c_str()), [](gpointer data, GClosure*) { g_free(data); }, GConnectFlags(0));
}

bool PageBridge::listen() {
    try {
        const std::filesystem::path folder = fs::runtimeFolder();
        fs::openPrivateFolder(folder, "the page bridge's socket");
        // The name is made of this process's pid and a value from protocol::secret().
        socketPath_ = folder / ("bridge-" + std::to_string(getpid()) + "-" + protocol::secret());
    } catch (const std::exception& e) {
        g_warning("the page bridge cannot listen: %s", e.what());
        return false;
    }
    GSocketAddress* where = g_unix_socket_address_new(socketPath_.c_str());
    service_ = g_socket_service_new();
    GError* error = nullptr;
    const bool bound = g_socket_listener_add_address(G_SOCKET_LISTENER(service_), where, G_SOCKET_TYPE_STREAM,
                                                     G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &error);
    g_object_unref(where);
    if (!bound) {
        g_warning("the page bridge cannot listen: %s", error->message);
        g_error_free(error);
        g_clear_object(&service_);
        return false;
    }
    ::chmod(socketPath_.c_str(), 0600);
    // The socket goes with the program; a crash leaves a name nobody answers in a private folder.
    std::atexit([] {
        // Removes the socket's name on a normal exit, while the bridge still exists.
        if (gInstance != nullptr) ::unlink(gInstance->socketPath_.c_str());
    });
    gchar* guid = g_dbus_generate_guid();
    guid_ = guid;
    g_free(guid);
    observer_ = g_dbus_auth_observer_new();
    g_signal_connect(observer_, "authorize-authenticated-peer", G_CALLBACK(onAuthorizePeer), nullptr);
    gchar* escaped = g_dbus_address_escape_value(socketPath_.c_str());
    // Escaped, so the path is valid as a value in a D-Bus address.
    address_ = std::string("unix:path=") + escaped;
    g_free(escaped);
    g_signal_connect(service_, "incoming", G_CALLBACK(&PageBridge::onIncoming), this);
    g_socket_service_start(service_);
    return true;
}

gboolean PageBridge::onIncoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer self) {
    auto* me = static_cast<PageBridge*>(self);
    // The kernel says who connected; anyone but our own web processes is dropped before any work.
    GCredentials* peer = g_socket_get_credentials(g_socket_connection_get_socket(connection), nullptr);
    const bool ours = ourWebProcess(peer);
    if (peer != nullptr) g_object_unref(peer);
    // Beyond kMostAuthenticating handshakes, new connections are turned away until one finishes.
    if (!ours || me->authenticating_ >= kMostAuthenticating) return TRUE;  // closed as it goes
    ++me->authenticating_;
    auto* pending = new Authenticating{me, g_cancellable_new(), 0, &me->authenticating_};
    // After kAuthenticationSeconds the handshake is cancelled. The callback zeroes timeout so that
    // onAuthenticated does not remove a source that has already ended.
    pending->timeout = g_timeout_add_seconds(
        kAuthenticationSeconds,
        [](gpointer data) {
            auto* p = static_cast<Authenticating*>(data);
            p->timeout = 0;
            g_cancellable_cancel(p->cancellable);
            return G_SOURCE_REMOVE;
        },
        pending);
    // Message processing is held back until the object is registered, so no call arrives before a
    // handler exists.
    g_dbus_connection_new(G_IO_STREAM(connection), me->guid_.c_str(),
                          GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_SERVER |
                                               G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_REQUIRE_SAME_USER |
                                               G_DBUS_CONNECTION_FLAGS_DELAY_MESSAGE_PROCESSING),
                          me->observer_, pending->cancellable, &PageBridge::onAuthenticated, pending);
    return TRUE;
}

// Runs once for every handshake, whether it succeeds, fails or is cancelled, so the counter and
// the allocation are always released here.
void PageBridge::onAuthenticated(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Authenticating> pending(static_cast<Authenticating*>(data));
    --*pending->counter;
    if (pending->timeout != 0) g_source_remove(pending->timeout);
    g_object_unref(pending->cancellable);
    GDBusConnection* connection = g_dbus_connection_new_finish(result, nullptr);
    if (connection == nullptr) return;
    PageBridge* me = pending->bridge;
    // Exports the first interface of the introspection data at the protocol's object path, with
    // this bridge as its user data.
    if (g_dbus_connection_register_object(connection, protocol::kObjectPath,
                                          me->introspection_->interfaces[0], vtable(), me, nullptr,
                                          nullptr) == 0) {
        g_dbus_connection_close(connection, nullptr, nullptr, nullptr);
        g_object_unref(connection);
        return;
    }
    // The list takes over the reference from g_dbus_connection_new_finish; onClosed releases it.
    me->connections_.push_back(connection);
    g_signal_connect(connection, "closed", G_CALLBACK(&PageBridge::onClosed), me);
    g_dbus_connection_start_message_processing(connection);
}

void PageBridge::onClosed(GDBusConnection* connection, gboolean, GError*, gpointer self) {
    auto* me = static_cast<PageBridge*>(self);
    // Documents this connection held lose their token and key. After that, trustedDocument() no
    // longer names them, and call() refuses them.
    for (Entry& e : me->entries_)
        if (e.holder == connection) {
            e.holder = nullptr;
            e.token.clear();
            e.mediaKey.clear();
        }
    std::erase(me->connections_, connection);
    g_object_unref(connection);
}

void PageBridge::onMethodCall(GDBusConnection* connection, const gchar*, const gchar*, const gchar*,
                              const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                              gpointer self) {
    auto* me = static_cast<PageBridge*>(self);
    guint64 page = 0;
    if (g_strcmp0(method, "Open") == 0) {
        const gchar *uri = nullptr, *proof = nullptr;
        // The &s strings point into `parameters` and are valid only during this call; open() and
        // call() copy them into std::string.
        g_variant_get(parameters, "(t&s&s)", &page, &uri, &proof);
        me->open(invocation, connection, page, uri, proof);
    } else {
        const gchar *token = nullptr, *member = nullptr, *arguments = nullptr;
        g_variant_get(parameters, "(t&s&s&s)", &page, &token, &member, &arguments);
        me->call(invocation, connection, page, token, member, arguments);
    }
}

const GDBusInterfaceVTable* PageBridge::vtable() {
    // Handles only method calls; the interface has no property handlers.
    static const GDBusInterfaceVTable table = {&PageBridge::onMethodCall, nullptr, nullptr, {}};
    return &table;
}

void PageBridge::attach(WebKitWebView* view, Client client) {
    // A view has at most one entry: attaching again replaces the old one, with its token, proofs
    // and trust.
    detach(view);
    Entry& entry = entries_.emplace_back();
    entry.view = view;
    entry.client = std::move(client);
    entry.messageHandler =
        g_signal_connect(view, "user-message-received", G_CALLBACK(&PageBridge::onUserMessage), this);
}

void PageBridge::detach(WebKitWebView* view) {
    entries_.remove_if([view](const Entry& e) {
        if (e.view != view) return false;
        // Disconnects the entry's user-message handler before the entry is removed.
        g_signal_handler_disconnect(view, e.messageHandler);
        return true;
    });
}

std::optional<bool> PageBridge::documentTrusted(WebKitWebView* view) const {
    for (const Entry& e : entries_)
        if (e.view == view) return e.trusted;
    // Empty for a view that was never attached.
    return std::nullopt;
}

std::optional<PageBridge::TrustedDocument> PageBridge::trustedDocument(WebKitWebView* view) const {
    for (const Entry& e : entries_)
        if (e.view == view && e.trusted == true && !e.token.empty())
            return TrustedDocument{e.address, e.mediaKey};
    return std::nullopt;
}

PageBridge::Entry* PageBridge::entryForPage(guint64 page) {
    // Asked each time: the page's identifier is the view's own, whichever web process shows it now.
    for (Entry& e : entries_)
        if (webkit_web_view_get_page_id(e.view) == page) return &e;
    return nullptr;
}

PageBridge::Entry* PageBridge::entryForView(WebKitWebView* view) {
    for (Entry& e : entries_)
        if (e.view == view) return &e;
    return nullptr;
}

gboolean PageBridge::onUserMessage(WebKitWebView* view, WebKitUserMessage* message, gpointer self) {
    if (g_strcmp0(webkit_user_message_get_name(message), protocol::kBindMessage) != 0) return FALSE;
    GVariant* body = webkit_user_message_get_parameters(message);
    if (body != nullptr && g_variant_is_of_type(body, G_VARIANT_TYPE("(s)"))) {
        const gchar* text = nullptr;
        g_variant_get(body, "(&s)", &text);
        static_cast<PageBridge*>(self)->proofArrived(view, text);
    }
    // Bind messages count as handled even when their body is malformed; any other message is left
    // to other handlers.
    return TRUE;
}

void PageBridge::proofArrived(WebKitWebView* view, const std::string& text) {
    Entry* entry = entryForView(view);
    if (entry == nullptr || text.empty()) return;
    const gchar* address = webkit_web_view_get_uri(view);
    // Beyond kMostProofs the oldest proof is dropped: a fifth proof erases the first.
    if (entry->proofs.size() >= kMostProofs) entry->proofs.erase(entry->proofs.begin());
    // The proof keeps the view's address at the moment it arrived; answerOpen later checks that
    // address for trust.
    entry->proofs.push_back({text, address != nullptr ? address : ""});
    // The new proof may be the one some waiting Open needs, so every waiting Open is tried again.
    for (auto it = pendingOpens_.begin(); it != pendingOpens_.end();) {
        if (tryOpen(*it)) {
            // An Open answered here must not be answered a second time by its timer.
            g_source_remove(it->timeout);
            it = pendingOpens_.erase(it);
        } else {
            ++it;
        }
    }
}

void PageBridge::open(GDBusMethodInvocation* invocation, GDBusConnection* connection, guint64 page,
                      const std::string& uri, const std::string& proof) {
    PendingOpen pending{invocation, connection, page, uri, proof, 0, 0};
    if (tryOpen(pending)) return;
    // The proof may still be on its way; the web process waits for the answer meanwhile.
    static guint next = 0;
    pending.id = ++next;
    pending.timeout = g_timeout_add(
        kProofMilliseconds,
        [](gpointer id) {
            auto& waiting = gInstance->pendingOpens_;
            auto late = std::find_if(waiting.begin(), waiting.end(),
                                     [id](const PendingOpen& p) { return p.id == GPOINTER_TO_UINT(id); });
            if (late != waiting.end()) {
                const PendingOpen open = *late;
                waiting.erase(late);
                // When no proof has come within kProofMilliseconds, the Open gets the empty
                // answer.
                gInstance->answerOpen(open, nullptr, nullptr);
            }
            return G_SOURCE_REMOVE;
        },
        GUINT_TO_POINTER(pending.id));
    pendingOpens_.push_back(std::move(pending));
}

bool PageBridge::tryOpen(const PendingOpen& open) {
    Entry* entry = entryForPage(open.page);
    if (entry == nullptr) {
        // An unknown page is answered at once with nothing, so it never waits.
        answerOpen(open, nullptr, nullptr);
        return true;
    }
    auto proof = std::find_if(entry->proofs.begin(), entry->proofs.end(),
                              [&](const Proof& p) { return !open.proof.empty() && p.text == open.proof; });
    if (proof == entry->proofs.end()) return false;
    const Proof claimed = *proof;
    entry->proofs.erase(proof);
    answerOpen(open, entry, &claimed);
    return true;
}

void PageBridge::answerOpen(const PendingOpen& open, Entry* entry, const Proof* proof) {
    if (entry == nullptr || proof == nullptr) {
        // Not shown to be the page's own web process: it gets nothing, and the page keeps what it has.
        g_dbus_method_invocation_return_value(open.invocation, g_variant_new("(sss)", "", "[]", ""));
        return;
    }
    // The page's previous document loses its bridge here, before the new one runs any script.
    entry->token.clear();
    entry->mediaKey.clear();
    entry->holder = nullptr;
    // Both the URI the web process reports and the address the view had when the proof arrived
    // must pass the client's test. A client without a test trusts nothing.
    const bool trusted =
        entry->client.trusted && entry->client.trusted(open.uri) && entry->client.trusted(proof->address);
    entry->trusted = trusted;
    entry->address = proof->address;
    if (trusted) {
        entry->token = protocol::secret();
        entry->mediaKey = protocol::secret();
        entry->holder = open.connection;
    }
    // An untrusted document gets an empty token and key, and "[]" as its members.
    const std::string token = entry->token, key = entry->mediaKey,
                      members = trusted ? entry->client.members : "[]";
    auto created = entry->client.documentCreated;
    g_dbus_method_invocation_return_value(
        open.invocation, g_variant_new("(sss)", token.c_str(), members.c_str(), key.c_str()));
    // The client hears of the new document only after the web process has its answer.
    if (created) created(proof->address, trusted);
}

void PageBridge::call(GDBusMethodInvocation* invocation, GDBusConnection* connection, guint64 page,
                      const std::string& token, const std::string& member, const std::string& arguments) {
    Entry* entry = entryForPage(page);
    std::string reply;
    // Needs the current token, sent over the same connection that received it. Otherwise the page
    // gets a JSON error text instead of a result.
    if (entry == nullptr || entry->token.empty() || token != entry->token || connection != entry->holder ||
        !entry->client.call) {
        reply = R"({"error":"window.external is not available to this page"})";
    } else {
        auto handler = entry->client.call;  // the entry may go while the call runs
        reply = handler(member, arguments);
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", reply.c_str()));
}

}  // namespace vlm::web
