/*
 * Builds two name-to-command tables, one for X key names and one for lircd's buttons, and answers
 * lookups in them. A CommandTable stores each name folded in case, so a lookup finds it however
 * the name is written. Its read lays the registry's values over the defaults, and a value of 0
 * removes the name. MediaKeyTable wraps one table and holds back the text-editing keys while text
 * is typed. lircButtonTable builds the button table from its defaults and the registry in the same
 * way.
 */
#include "navigator/shell/MediaKeys.h"

#include "navigator/shell/RemoteCommands.h"
#include "platform/text/Text.h"

namespace vlm::shell {

namespace {

// What a remote's keys mean on a TV: the coloured keys give closing a tab, the tabs, the banner and
// the keyboard, as their usual places on a remote suggest.
constexpr CommandTable::Entry kMediaKeys[] = {
    {"XF86Back", MSG_VLM_LM_BACK},
    {"XF86HomePage", MSG_VLM_LM_HOME},
    {"XF86AudioPlay", MSG_VLM_LM_PAUSE},  // most remotes have one play/pause key: it toggles
    {"XF86AudioPause", MSG_VLM_LM_PAUSE},
    {"XF86AudioStop", MSG_VLM_LM_STOP},
    {"XF86AudioNext", MSG_VLM_LM_NEXTTRACK},
    {"XF86AudioPrev", MSG_VLM_LM_PREVTRACK},
    {"XF86AudioForward", MSG_VLM_LM_FORWARD},
    {"XF86AudioRewind", MSG_VLM_LM_REWIND},
    {"XF86AudioRaiseVolume", MSG_VLM_LM_VOLUMEUP},
    {"XF86AudioLowerVolume", MSG_VLM_LM_VOLUMEDOWN},
    {"XF86AudioMute", MSG_VLM_LM_MUTE},
    {"XF86Menu", MSG_VLM_LM_Bandeau},
    {"Menu", MSG_VLM_LM_Bandeau},
    {"XF86Favorites", MSG_VLM_LM_SHEET},
    {"XF86Search", MSG_VLM_LM_KEYBOARD},
    {"XF86Red", MSG_VLM_LM_CLOSE_POPUP},
    {"XF86Green", MSG_VLM_LM_SHEET},
    {"XF86Yellow", MSG_VLM_LM_TOGGLEBANNER},
    {"XF86Blue", MSG_VLM_LM_KEYBOARD},
    {"XF86Info", MSG_VLM_LM_TOGGLEINFO},
    {"Escape", MSG_VLM_LM_BACK},
    {"BackSpace", MSG_VLM_LM_BACK},
};

// An IR remote has arrows and OK of its own, which the X keys leave to the keyboard's; the rest
// means what the same key means above.
constexpr CommandTable::Entry kLircButtons[] = {
    {"KEY_UP", MSG_VLM_LM_UP},
    {"KEY_DOWN", MSG_VLM_LM_DOWN},
    {"KEY_LEFT", MSG_VLM_LM_LEFT},
    {"KEY_RIGHT", MSG_VLM_LM_RIGHT},
    {"KEY_OK", MSG_VLM_LM_ACTION},
    {"KEY_ENTER", MSG_VLM_LM_ACTION},
    {"KEY_SELECT", MSG_VLM_LM_ACTION},
    {"KEY_BACK", MSG_VLM_LM_BACK},
    {"KEY_EXIT", MSG_VLM_LM_BACK},
    {"KEY_ESC", MSG_VLM_LM_BACK},
    {"KEY_BACKSPACE", MSG_VLM_LM_BACK},
    {"KEY_HOME", MSG_VLM_LM_HOME},
    {"KEY_HOMEPAGE", MSG_VLM_LM_HOME},
    {"KEY_PLAY", MSG_VLM_LM_PLAY},
    {"KEY_PAUSE", MSG_VLM_LM_PAUSE},
    {"KEY_PLAYPAUSE", MSG_VLM_LM_PAUSE},
    {"KEY_STOP", MSG_VLM_LM_STOP},
    {"KEY_NEXT", MSG_VLM_LM_NEXTTRACK},
    {"KEY_NEXTSONG", MSG_VLM_LM_NEXTTRACK},
    {"KEY_PREVIOUS", MSG_VLM_LM_PREVTRACK},
    {"KEY_PREVIOUSSONG", MSG_VLM_LM_PREVTRACK},
    {"KEY_FASTFORWARD", MSG_VLM_LM_FORWARD},
    {"KEY_FORWARD", MSG_VLM_LM_FORWARD},
    {"KEY_REWIND", MSG_VLM_LM_REWIND},
    {"KEY_VOLUMEUP", MSG_VLM_LM_VOLUMEUP},
    {"KEY_VOLUMEDOWN", MSG_VLM_LM_VOLUMEDOWN},
    {"KEY_MUTE", MSG_VLM_LM_MUTE},
    {"KEY_MENU", MSG_VLM_LM_Bandeau},
    {"KEY_FAVORITES", MSG_VLM_LM_SHEET},
    {"KEY_SEARCH", MSG_VLM_LM_KEYBOARD},
    {"KEY_KEYBOARD", MSG_VLM_LM_KEYBOARD},
    {"KEY_TEXT", MSG_VLM_LM_KEYBOARD},
    {"KEY_RED", MSG_VLM_LM_CLOSE_POPUP},
    {"KEY_GREEN", MSG_VLM_LM_SHEET},
    {"KEY_YELLOW", MSG_VLM_LM_TOGGLEBANNER},
    {"KEY_BLUE", MSG_VLM_LM_KEYBOARD},
    {"KEY_INFO", MSG_VLM_LM_TOGGLEINFO},
    {"KEY_ZOOM", MSG_VLM_LM_FULLSCREEN},
    {"KEY_SCREEN", MSG_VLM_LM_FULLSCREEN},
};

// Keys that edit text, where text is typed.
bool editsText(std::string_view folded) {
    // Takes a name already folded by the caller, so only lowercase spellings are compared;
    // "BackSpace" reaches here as "backspace".
    return folded == "escape" || folded == "backspace";
}

}  // namespace

CommandTable::CommandTable(std::span<const Entry> defaults) {
    // Names are folded on the way in so that command(), which folds what it looks up, matches any
    // case; two defaults that fold alike keep the later one.
    for (const Entry& entry : defaults) commands_[text::foldCase(entry.name)] = entry.command;
}

void CommandTable::read(platform::RegistryStore& registry, std::string_view key, std::string_view traceName,
                        const platform::TraceFn& trace) {
    const auto say = [&](const std::string& what) {
        if (trace) trace(std::string(traceName) + " : " + what);
    };
    try {
        // A key that is not there leaves the defaults as they are and traces nothing.
        if (!registry.keyExists(platform::RootKey::CurrentUser, key)) return;
        for (const std::string& name : registry.valueNames(platform::RootKey::CurrentUser, key)) {
            const std::optional<std::int32_t> code =
                registry.readInteger(platform::RootKey::CurrentUser, key, name);
            // readInteger gives nothing for a value that is not an integer; that value and any
            // code outside 0 up to kCommandEnd is traced by name and skipped, and the remaining
            // values are still read.
            if (!code || *code < 0 || *code >= kCommandEnd) {
                say("\"" + name + "\" is no command code (a DWORD 0 to 31)");
                continue;
            }
            // Code 0 removes the name, so the key or button then yields no command: a value
            // "KEY_RED" = 0 makes command("key_red") empty.
            if (*code == 0)
                commands_.erase(text::foldCase(name));
            else
                commands_[text::foldCase(name)] = *code;
        }
    } catch (const platform::RegistryError& e) {
        // A registry error stops reading there; the values already applied stay in the table.
        say(e.what());
    }
}

std::optional<int> CommandTable::command(std::string_view name) const {
    const auto it = commands_.find(text::foldCase(name));
    if (it == commands_.end()) return std::nullopt;
    return it->second;
}

MediaKeyTable::MediaKeyTable() : table_(kMediaKeys) {}

MediaKeyTable MediaKeyTable::read(platform::RegistryStore& registry, const platform::TraceFn& trace) {
    MediaKeyTable keys;
    keys.table_.read(registry, kRemoteKeysKey, "TnavForm.RemoteKeys", trace);
    return keys;
}

std::optional<int> MediaKeyTable::command(std::string_view keyName, bool typing) const {
    // While typing, Escape and BackSpace give nothing so the text field gets them; every other key
    // keeps its command, so XF86Back is still Back.
    if (typing && editsText(text::foldCase(keyName))) return std::nullopt;
    return table_.command(keyName);
}

CommandTable lircButtonTable(platform::RegistryStore& registry, const platform::TraceFn& trace) {
    // The defaults come from kLircButtons; registry problems are traced with the prefix
    // "TnavForm.LircButtons".
    CommandTable table(kLircButtons);
    table.read(registry, kLircButtonsKey, "TnavForm.LircButtons", trace);
    return table;
}

}  // namespace vlm::shell
