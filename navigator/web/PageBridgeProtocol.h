#pragma once
// The private conversation between the navigator and the page-bridge module in each web process:
// a peer-to-peer D-Bus connection whose address the navigator hands to the module when the web
// process starts. Shared by both sides so that they cannot drift apart.

#include <cstdio>
#include <random>
#include <string>

namespace vlm::web::bridgeprotocol {

// 128 random bits as text, for the tokens, keys and proofs that nobody else may guess.
inline std::string secret() {
    std::random_device device;
    std::string text;
    for (int i = 0; i < 4; ++i) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", device());
        text += part;
    }
    return text;
}

inline constexpr const char* kObjectPath = "/org/velmotv/PageBridge";
inline constexpr const char* kInterface = "org.velmotv.PageBridge";
inline constexpr const char* kIntrospection =
    "<node>"
    "  <interface name='org.velmotv.PageBridge'>"
    // A top document was created in a page: the token that its calls must carry (empty: no bridge),
    // the members of window.external as [name, isProperty] pairs in JSON, and the key its own reads of
    // library files carry (frames of other origins inside it never learn it). The proof is the text the
    // module sent just before, through WebKit, as kBindMessage of that page: the navigator takes the
    // page's word only from the web process that WebKit says shows it.
    "    <method name='Open'>"
    "      <arg type='t' name='page' direction='in'/>"
    "      <arg type='s' name='uri' direction='in'/>"
    "      <arg type='s' name='proof' direction='in'/>"
    "      <arg type='s' name='token' direction='out'/>"
    "      <arg type='s' name='members' direction='out'/>"
    "      <arg type='s' name='mediaKey' direction='out'/>"
    "    </method>"
    // A member called by that document: {ret, callbacks[], error} in JSON.
    "    <method name='Call'>"
    "      <arg type='t' name='page' direction='in'/>"
    "      <arg type='s' name='token' direction='in'/>"
    "      <arg type='s' name='member' direction='in'/>"
    "      <arg type='s' name='arguments' direction='in'/>"
    "      <arg type='s' name='reply' direction='out'/>"
    "    </method>"
    "  </interface>"
    "</node>";

// The user message (one text, the proof) a page sends to its view before it asks to Open.
inline constexpr const char* kBindMessage = "vlm-bridge-bind";

// Where the module lives, under the program's resource folder.
inline constexpr const char* kExtensionsFolder = "web-extensions";

}  // namespace vlm::web::bridgeprotocol
