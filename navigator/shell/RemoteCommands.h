#pragma once
// The navigator command codes carried by the remote-command message, and the key map that turns
// keys into the same codes.

#include <string>
#include <string_view>

#include "platform/x11/NavigatorMessages.h"

namespace vlm::shell {

using navigatorwindow::Command;
using navigatorwindow::kRemoteCommandMessage;
using enum navigatorwindow::Command;

// "MSG_VLM_LM_DOWN" for 4; empty for a code outside 1 to 31.
std::string_view commandName(int code);
// The trace line written when a command arrives; empty for a code outside 1 to 31.
std::string commandTraceLine(int code);
// The page function a command calls on a navigator page; empty when it calls none.
std::string_view commandPageCall(int code);

// Key codes as the key map knows them (virtual-key codes).
namespace vk {
inline constexpr int Tab = 0x09, Enter = 0x0D, Space = 0x20, Left = 0x25, Up = 0x26, Right = 0x27,
                     Down = 0x28, F2 = 0x71, F3 = 0x72, F8 = 0x77;
}

// What the key map reads and does around it.
class KeyMapHost {
public:
    virtual ~KeyMapHost() = default;
    virtual void trace(std::string_view line) = 0;
    virtual void sendCommand(int code) = 0;  // handled before it returns
    virtual void HideMouseCursor() = 0;
    virtual bool libraryScanning() = 0;
    virtual bool keyboardOpen() = 0;
    virtual bool hitSpaceMark() = 0;
    virtual bool navigatorPage() = 0;
    virtual bool hotKeysActive() = 0;
    virtual bool testFormActive() = 0;
};

// The key's virtual-key code and the Alt and Control states; true when the key is handled (and
// must not reach the page).
bool TraiteActionForKey(int key, bool alt, bool control, KeyMapHost& host);

}  // namespace vlm::shell
