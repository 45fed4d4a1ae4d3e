#include "navigator/shell/MediaKeys.h"

#include "navigator/shell/RemoteCommands.h"
#include "platform/text/Text.h"

namespace vlm::shell {

namespace {

struct DefaultKey {
    std::string_view name;
    int command;
};

// What a remote's keys mean on a TV: the coloured keys give the banner, the tabs, the keyboard and
// closing a tab, as their usual places on a remote suggest.
constexpr DefaultKey kDefaults[] = {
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

// Keys that edit text, where text is typed.
bool editsText(std::string_view folded) {
    return folded == "escape" || folded == "backspace";
}

}  // namespace

MediaKeyTable::MediaKeyTable() {
    for (const DefaultKey& key : kDefaults) commands_[text::foldCase(key.name)] = key.command;
}

MediaKeyTable MediaKeyTable::read(platform::RegistryStore& registry, const platform::TraceFn& trace) {
    MediaKeyTable table;
    try {
        if (!registry.keyExists(platform::RootKey::CurrentUser, kRemoteKeysKey)) return table;
        for (const std::string& name : registry.valueNames(platform::RootKey::CurrentUser, kRemoteKeysKey)) {
            const std::optional<std::int32_t> code =
                registry.readInteger(platform::RootKey::CurrentUser, kRemoteKeysKey, name);
            if (!code || *code < 0 || *code >= kCommandEnd) {
                if (trace)
                    trace("TnavForm.RemoteKeys : \"" + name + "\" is no command code (a DWORD 0 to 31)");
                continue;
            }
            if (*code == 0)
                table.commands_.erase(text::foldCase(name));
            else
                table.commands_[text::foldCase(name)] = *code;
        }
    } catch (const platform::RegistryError& e) {
        if (trace) trace(std::string("TnavForm.RemoteKeys : ") + e.what());
    }
    return table;
}

std::optional<int> MediaKeyTable::command(std::string_view keyName, bool typing) const {
    const std::string folded = text::foldCase(keyName);
    if (typing && editsText(folded)) return std::nullopt;
    const auto it = commands_.find(folded);
    if (it == commands_.end()) return std::nullopt;
    return it->second;
}

}  // namespace vlm::shell
