/*
 * Finds another program's window by its caption and exchanges client messages of three longs with
 * it. findWindowByTitle walks from the root through top-level windows and their direct children,
 * comparing each windowTitle without regard to case. postWindowMessage packs a WindowMessage into
 * a ClientMessage under the kWindowMessageAtom atom, and windowMessageOf unpacks it from the same
 * slots. Both the walk and the post run under QuietErrors, so X errors raised meanwhile are
 * dropped instead of reaching the previous handler.
 */
#include "platform/x11/WindowMessage.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <vector>

#include "platform/text/Text.h"

namespace vlm::platform {

namespace {

// Errors of a window vanishing between listing and asking are expected and not fatal.
int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

class QuietErrors {
public:
    explicit QuietErrors(Display* d) : display_(d), previous_(XSetErrorHandler(&ignoreErrors)) {}
    ~QuietErrors() {
        // Syncing first makes the server report errors from this scope's requests while
        // ignoreErrors is still installed. Otherwise they would arrive later at the restored
        // handler.
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

private:
    Display* display_;
    XErrorHandler previous_;
};

std::optional<std::string> textProperty(Display* display, Window window, Atom property, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actual, &format, &count, &after,
                           &data) != Success ||
        data == nullptr)
        return std::nullopt;
    std::string text(reinterpret_cast<const char*>(data), count);
    XFree(data);
    if (actual == None) return std::nullopt;
    return text;
}

bool search(Display* display, Window window, std::string_view title, int depth, Window& found) {
    // Depth 0 is the root itself, which is never compared.
    if (depth > 0 && text::iequals(windowTitle(display, window), title)) {
        found = window;
        return true;
    }
    if (depth >= 2) return false;  // top-level windows and the frames a window manager puts around them
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return false;
    bool hit = false;
    // XQueryTree lists children from bottom to top, so counting down tries the topmost first, and
    // that one wins when several windows share the title.
    for (unsigned int i = count; i > 0 && !hit; --i)
        hit = search(display, children[i - 1], title, depth + 1, found);
    if (children != nullptr) XFree(children);
    return hit;
}

}  // namespace

std::string windowTitle(Display* display, Window window) {
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    if (auto name = textProperty(display, window, netName, utf8)) return *name;
    if (auto name = textProperty(display, window, XA_WM_NAME, AnyPropertyType)) return *name;
    return {};
}

std::optional<Window> findWindowByTitle(Display* display, std::string_view title) {
    QuietErrors quiet(display);
    Window found = 0;
    if (search(display, DefaultRootWindow(display), title, 0, found)) return found;
    return std::nullopt;
}

bool postWindowMessage(Display* display, Window window, const WindowMessage& message) {
    QuietErrors quiet(display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, kWindowMessageAtom, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = message.message;
    event.xclient.data.l[1] = message.wParam;
    event.xclient.data.l[2] = message.lParam;
    // With an empty event mask the event goes to the client that created the window. A nonzero
    // status only means the event could be sent, not that anyone handled it.
    const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    return sent != 0;
}

std::optional<WindowMessage> windowMessageOf(Display* display, const XEvent& event) {
    if (event.type != ClientMessage || event.xclient.format != 32) return std::nullopt;
    if (event.xclient.message_type != XInternAtom(display, kWindowMessageAtom, False)) return std::nullopt;
    return WindowMessage{event.xclient.data.l[0], event.xclient.data.l[1], event.xclient.data.l[2]};
}

}  // namespace vlm::platform
