/*
 * Turns the navigator's command codes into their names, trace lines and page function calls, and
 * decides for a pressed key whether the shell consumes it. TraiteActionForKey reads the current
 * state from its KeyMapHost (library scan, on-screen keyboard, page kind, hot keys, test form) and
 * sends commands through send, which traces each one before passing its code to the host.
 */
#include "navigator/shell/RemoteCommands.h"

namespace vlm::shell {

namespace {

// The key codes of the hot keys, in the order they are compared, with the command each sends.
struct HotKey {
    int key;
    int code;
    const char* action;
};
// Scanned from first to last, and the first entry with the pressed key sends its command; each key
// code appears only once here, so no entry hides another.
constexpr HotKey kHotKeys[] = {
    {0x48, MSG_VLM_LM_Bandeau, "vlmKeyNAVGotoBanner"},
    {0x4B, MSG_VLM_LM_KEYBOARD, "vlmKeyNAVToggleKeyboard"},
    {0x53, MSG_VLM_LM_STOP, "vlmKeyNAVStopPlayer"},
    {0x50, MSG_VLM_LM_PLAY, "vlmKeyNAVPlayPlayer"},
    {0x63, MSG_VLM_LM_PAUSE, "vlmKeyNAVPausePlayer"},
    {0x69, MSG_VLM_LM_VOLUMEUP, "vlmKeyNAVIncreasePlayerVolume"},
    {0x67, MSG_VLM_LM_VOLUMEDOWN, "vlmKeyNAVDecreasePlayerVolume"},
    {0x4D, MSG_VLM_LM_MUTE, "vlmKeyNAVToggleMute"},
    {0x62, MSG_VLM_LM_FORWARD, "vlmKeyNAVForwardPlayer"},
    {0x61, MSG_VLM_LM_REWIND, "vlmKeyNAVRewindPlayer"},
    {0x46, MSG_VLM_LM_FULLSCREEN, "vlmKeyNAVNAVToggleFullScreen"},
    {0x4E, MSG_VLM_LM_ACTION, "vlmKeyNAVSelect"},
    {0x41, MSG_VLM_LM_UP, "vlmKeyNAVGoUp"},
    {0x51, MSG_VLM_LM_DOWN, "vlmKeyNAVGoDown"},
    {0x57, MSG_VLM_LM_LEFT, "vlmKeyNAVGoleft"},
    {0x58, MSG_VLM_LM_RIGHT, "vlmKeyNAVGoRight"},
    {0x64, MSG_VLM_LM_PREVTRACK, "vlmKeyNAVPlaylistPrevious"},
    {0x66, MSG_VLM_LM_NEXTTRACK, "vlmKeyNAVPlaylistNext"},
};

// The trace line is written before sendCommand, so it comes before anything the command traces
// while it is handled.
void send(KeyMapHost& host, int code, const char* action) {
    host.trace(std::string("TnavForm.TraiteActionForKey.") + action);
    host.sendCommand(code);
}

}  // namespace

std::string_view commandName(int code) {
    // The code indexes the name table directly, so 0, negative codes and codes from kCommandEnd up
    // give an empty view.
    return code >= 1 && code < kCommandEnd ? navigatorwindow::kCommandNames[static_cast<size_t>(code)]
                                           : std::string_view();
}

std::string commandTraceLine(int code) {
    if (commandName(code).empty()) return {};
    const char* prefix = "TnavForm.WndProc.msg.LPARAM = ";
    // Codes 1 to 5, 6, 9 and 20 have their own prefix spellings, and all other codes share the
    // first one; for example, code 4 gives "TnavForm.WndProc.Msg.LParam = MSG_VLM_LM_DOWN (4)".
    if (code >= 1 && code <= 5)
        prefix = "TnavForm.WndProc.Msg.LParam = ";
    else if (code == 6)
        prefix = "TnavForm.WndProc.msg.LParam = ";
    else if (code == 9)
        prefix = "TnavForm.WndProc.Msg.LPARAm = ";
    else if (code == 20)
        prefix = "TnavForm.msg.LPARAM = ";
    return std::string(prefix) + std::string(commandName(code)) + " (" + std::to_string(code) + ")";
}

std::string_view commandPageCall(int code) {
    // Only the listed player and view commands call a page function; codes such as the arrows or
    // select fall to default and give an empty view.
    switch (code) {
        case MSG_VLM_LM_FULLSCREEN:
            return "delphiMsg_NAVToggleFullScreen()";
        case MSG_VLM_LM_VOLUMEUP:
            return "delphiMsg_NAVIncreasePlayerVolume()";
        case MSG_VLM_LM_VOLUMEDOWN:
            return "delphiMsg_NAVDecreasePlayerVolume()";
        case MSG_VLM_LM_MUTE:
            return "delphiMsg_NAVToggleMute()";
        case MSG_VLM_LM_PLAY:
            return "delphiMSG_NAVPlayPlayer()";
        case MSG_VLM_LM_PAUSE:
            return "delphiMSG_NAVPausePlayer()";
        case MSG_VLM_LM_STOP:
            return "delphiMSG_NAVStopPlayer()";
        case MSG_VLM_LM_FORWARD:
            return "delphiMsg_NAVForwardPlayer()";
        case MSG_VLM_LM_REWIND:
            return "delphiMsg_NAVRewindPlayer()";
        case MSG_VLM_LM_NEXTTRACK:
            return "delphiMsg_NAVPlaylistNext()";
        case MSG_VLM_LM_PREVTRACK:
            return "delphiMsg_NAVPlaylistPrevious()";
        case MSG_VLM_LM_TOGGLEINFO:
            return "delphiMsg_NAVToggleInfo()";
        default:
            return {};
    }
}

bool TraiteActionForKey(int key, bool alt, bool control, KeyMapHost& host) {
    if (alt) host.trace("TnavForm.TraiteActionForKey.ALT=TRUE");
    if (control) host.trace("TnavForm.TraiteActionForKey.CONTROL=TRUE");
    // The checks run in order and the first one that decides returns. During a library scan, no
    // key is consumed.
    if (host.libraryScanning()) return false;
    if (host.keyboardOpen() && key == vk::Space) return false;
    const bool navigatorPage = host.navigatorPage();
    // On a navigator page without the hit mark, Space is consumed and no command is sent.
    if (!host.hitSpaceMark() && key == vk::Space && navigatorPage) {
        host.trace("TnavForm.TraiteActionForKey.SPACE=HANDLED");
        return true;
    }
    bool handled = false;
    if (!host.testFormActive()) {
        const bool arrowOrEnter = (key >= vk::Left && key <= vk::Down) || key == vk::Enter;
        if (arrowOrEnter) {
            if (navigatorPage) host.HideMouseCursor();
            handled = true;
        }
        // Enter still counts as handled on a navigator page with the hit mark, even though no
        // select is sent there.
        if (key == vk::Enter && (!navigatorPage || !host.hitSpaceMark()))
            send(host, MSG_VLM_LM_ACTION, "vlmKeyNAVSelect");
        if (key == vk::Left) send(host, MSG_VLM_LM_LEFT, "vlmKeyNAVGoleft");
        if (key == vk::Right) send(host, MSG_VLM_LM_RIGHT, "vlmKeyNAVGoRight");
        if (key == vk::Up) send(host, MSG_VLM_LM_UP, "vlmKeyNAVGoUp");
        if (key == vk::Down) send(host, MSG_VLM_LM_DOWN, "vlmKeyNAVGoDown");
    }
    if (alt && control && host.hotKeysActive()) {
        if (navigatorPage) host.HideMouseCursor();
        for (const HotKey& hot : kHotKeys) {
            if (hot.key != key) continue;
            send(host, hot.code, hot.action);
            return true;
        }
        // With Alt and Control held and hot keys active, a key with no entry returns false, even
        // if an arrow or Enter above was handled and sent.
        return false;
    }
    return handled;
}

}  // namespace vlm::shell
