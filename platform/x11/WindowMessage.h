#pragma once
// Window messages between our programs on X11: a top-level window is found by its title (either
// title property, case-insensitive) and receives a ClientMessage of format 32 carrying the message
// number and its two parameters.

#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <string_view>

namespace vlm::platform {

// The message type every such ClientMessage carries.
inline constexpr const char* kWindowMessageAtom = "_VLM_WINDOW_MESSAGE";

struct WindowMessage {
    long message = 0;
    long wParam = 0;
    long lParam = 0;
};

// The first top-level window (in stacking order, searched below the root) whose title equals the
// given one without regard to case; nothing when none has it.
std::optional<Window> findWindowByTitle(Display* display, std::string_view title);

// Sends the message to the window; false when the window is gone.
bool postWindowMessage(Display* display, Window window, const WindowMessage& message);

// The message a ClientMessage event carries, when it is one of ours.
std::optional<WindowMessage> windowMessageOf(Display* display, const XEvent& event);

// The title of a window: _NET_WM_NAME (UTF-8) when set, else WM_NAME.
std::string windowTitle(Display* display, Window window);

}  // namespace vlm::platform
