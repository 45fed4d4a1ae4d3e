#pragma once
// What the navigator's windows and the programs that talk to them agree on: the window captions they
// find each other by, the messages, and the command codes a remote-command message carries.

#include <iterator>
#include <string_view>

namespace vlm::navigatorwindow {

inline constexpr const char* kApplicationTitle = "Vlm navigator";   // the application's own window
inline constexpr const char* kMainCaption = "VelmoTV Web Browser";  // the main window

// A remote command: wParam is this number again, lParam the command code.
inline constexpr long kRemoteCommandMessage = 10047;
// A second start's command line: wParam is an atom naming it.
inline constexpr long kCommandLineMessage = 1125;

enum Command : int {
    MSG_VLM_LM_LEFT = 1,
    MSG_VLM_LM_UP,
    MSG_VLM_LM_RIGHT,
    MSG_VLM_LM_DOWN,
    MSG_VLM_LM_ACTION,
    MSG_VLM_LM_SHEET,
    MSG_VLM_LM_Bandeau,
    MSG_VLM_LM_BROWSER,
    MSG_VLM_LM_KEYBOARD,
    MSG_VLM_LM_FULLSCREEN,
    MSG_VLM_LM_VOLUMEUP,
    MSG_VLM_LM_VOLUMEDOWN,
    MSG_VLM_LM_MUTE,
    MSG_VLM_LM_PLAY,
    MSG_VLM_LM_PAUSE,
    MSG_VLM_LM_STOP,
    MSG_VLM_LM_FORWARD,
    MSG_VLM_LM_REWIND,
    MSG_VLM_LM_HOME,
    MSG_VLM_LM_NEXT,
    MSG_VLM_LM_BACK,
    MSG_VLM_LM_CLOSE_POPUP,
    MSG_VLM_LM_REFRESH,
    MSG_VLM_LM_WEB_STOP,
    MSG_VLM_LM_MOUSE_MODE,
    MSG_VLM_LM_EPG,
    MSG_VLM_LM_TOGGLEBANNER,
    MSG_VLM_LM_NEXTTRACK,
    MSG_VLM_LM_PREVTRACK,
    MSG_VLM_LM_LOGOHOMEPOS,
    MSG_VLM_LM_TOGGLEINFO,
    kCommandEnd  // one past the last command: new commands go before it
};

// Each command's name as the trace lines give it, at its code; a command without its name does not
// compile.
inline constexpr std::string_view kCommandNames[] = {
    "",
    "MSG_VLM_LM_LEFT",
    "MSG_VLM_LM_UP",
    "MSG_VLM_LM_RIGHT",
    "MSG_VLM_LM_DOWN",
    "MSG_VLM_LM_ACTION",
    "MSG_VLM_LM_SHEET",
    "MSG_VLM_LM_Bandeau",
    "MSG_VLM_LM_BROWSER",
    "MSG_VLM_LM_KEYBOARD",
    "MSG_VLM_LM_FULLSCREEN",
    "MSG_VLM_LM_VOLUMEUP",
    "MSG_VLM_LM_VOLUMEDOWN",
    "MSG_VLM_LM_MUTE",
    "MSG_VLM_LM_PLAY",
    "MSG_VLM_LM_PAUSE",
    "MSG_VLM_LM_STOP",
    "MSG_VLM_LM_FORWARD",
    "MSG_VLM_LM_REWIND",
    "MSG_VLM_LM_HOME",
    "MSG_VLM_LM_NEXT",
    "MSG_VLM_LM_BACK",
    "MSG_VLM_LM_CLOSE_POPUP",
    "MSG_VLM_LM_REFRESH",
    "MSG_VLM_LM_WEB_STOP",
    "MSG_VLM_LM_MOUSE_MODE",
    "MSG_VLM_LM_EPG",
    "MSG_VLM_LM_TOGGLEBANNER",
    "MSG_VLM_LM_NEXTTRACK",
    "MSG_VLM_LM_PREVTRACK",
    "MSG_VLM_LM_LOGOHOMEPOS",
    "MSG_VLM_LM_TOGGLEINFO",
};
static_assert(std::size(kCommandNames) == kCommandEnd);

// Whether a button held down gives its command again and again: the moves and the volume do; the
// others (OK, Back, play...) act once per press, whatever the remote sends while it is held.
constexpr bool repeatsWhenHeld(long code) {
    return code == MSG_VLM_LM_UP || code == MSG_VLM_LM_DOWN || code == MSG_VLM_LM_LEFT ||
           code == MSG_VLM_LM_RIGHT || code == MSG_VLM_LM_VOLUMEUP || code == MSG_VLM_LM_VOLUMEDOWN;
}

}  // namespace vlm::navigatorwindow
