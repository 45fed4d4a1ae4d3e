// A stand-in for a hostile web process: it speaks the page bridge's protocol over the bridge's socket
// with whatever it claims, and prints the answer.
//   bridge_claimant ADDRESS Open PAGE URI PROOF
//   bridge_claimant ADDRESS Call PAGE TOKEN MEMBER ARGUMENTS

#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 6) return 2;
    GError* error = nullptr;
    GDBusConnection* bridge = g_dbus_connection_new_for_address_sync(
        argv[1], G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT, nullptr, nullptr, &error);
    if (bridge == nullptr) {
        std::printf("refused: %s\n", error->message);
        return 1;
    }
    const std::string method = argv[2];
    const guint64 page = std::strtoull(argv[3], nullptr, 10);
    GVariant* arguments = method == "Open"
                              ? g_variant_new("(tss)", page, argv[4], argv[5])
                              : g_variant_new("(tsss)", page, argv[4], argv[5], argc > 6 ? argv[6] : "");
    GVariant* reply = g_dbus_connection_call_sync(bridge, nullptr, "/org/velmotv/PageBridge",
                                                  "org.velmotv.PageBridge", method.c_str(), arguments,
                                                  nullptr, G_DBUS_CALL_FLAGS_NONE, 30000, nullptr, &error);
    if (reply == nullptr) {
        std::printf("error: %s\n", error->message);
        return 1;
    }
    gchar* text = g_variant_print(reply, FALSE);
    std::printf("%s\n", text);
    return 0;
}
