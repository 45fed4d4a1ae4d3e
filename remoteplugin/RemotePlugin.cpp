// The remote-control plug-in. The host program calls these entry points from whatever thread it
// likes; each call opens a display connection of its own and closes it again, so that nothing is
// shared between calls or with the host's own use of Xlib.

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/x11/NavigatorMessages.h"
#include "platform/x11/WindowMessage.h"

namespace {

using vlm::platform::findWindowByTitle;

using namespace vlm::navigatorwindow;

// How the host's own code names the application window when it looks for it (titles are found
// without regard to case).
constexpr const char* kApplicationLookup = "VLM Navigator";

// The keys the host is asked to hand over (its own bit set for them).
constexpr std::int32_t kWantedKeys = 12760;

// Remote key -> navigator command, for a key that goes down (event 1), and again while it is held
// down (event 2) for a command that repeats when held.
constexpr std::array<std::pair<int, long>, 17> kPressed = {{{23, MSG_VLM_LM_NEXTTRACK},
                                                            {24, MSG_VLM_LM_PREVTRACK},
                                                            {25, MSG_VLM_LM_VOLUMEUP},
                                                            {26, MSG_VLM_LM_VOLUMEDOWN},
                                                            {27, MSG_VLM_LM_MUTE},
                                                            {28, MSG_VLM_LM_Bandeau},
                                                            {30, MSG_VLM_LM_UP},
                                                            {31, MSG_VLM_LM_DOWN},
                                                            {32, MSG_VLM_LM_LEFT},
                                                            {33, MSG_VLM_LM_RIGHT},
                                                            {34, MSG_VLM_LM_ACTION},
                                                            {35, MSG_VLM_LM_FORWARD},
                                                            {36, MSG_VLM_LM_REWIND},
                                                            {37, MSG_VLM_LM_PLAY},
                                                            {38, MSG_VLM_LM_PAUSE},
                                                            {39, MSG_VLM_LM_STOP},
                                                            {48, MSG_VLM_LM_FULLSCREEN}}};

template <typename Table>
std::optional<long> commandFor(const Table& table, int key) {
    for (const auto& [k, command] : table)
        if (k == key) return command;
    return std::nullopt;
}

// The error handler is process-wide, so the plug-in's own calls take turns while theirs is set.
std::mutex& xlibTurn() {
    static std::mutex turn;
    return turn;
}

int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

// One connection for one call. Errors are expected (a window closing while we look at it) and must
// never reach Xlib's default handler, which would end the host program.
class Connection {
public:
    Connection() : lock_(xlibTurn()), display_(XOpenDisplay(nullptr)) {
        if (display_ != nullptr) previous_ = XSetErrorHandler(&ignoreErrors);
    }
    ~Connection() {
        if (display_ == nullptr) return;
        XSync(display_, False);
        XSetErrorHandler(previous_);
        XCloseDisplay(display_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Display* get() const { return display_; }
    explicit operator bool() const { return display_ != nullptr; }

private:
    std::lock_guard<std::mutex> lock_;
    Display* display_;
    XErrorHandler previous_ = nullptr;
};

// The items of a 32-bit property, as Xlib hands them out (longs).
std::vector<unsigned long> longProperty(Display* display, Window window, Atom property, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    if (XGetWindowProperty(display, window, property, 0, 64, False, type, &actual, &format, &count, &after,
                           &data) != Success)
        return out;
    if (data != nullptr && actual == type && format == 32) {
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        out.assign(items, items + count);
    }
    if (data != nullptr) XFree(data);
    return out;
}

bool isIconic(Display* display, Window window) {
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    const auto state = longProperty(display, window, wmState, wmState);
    if (!state.empty() && state.front() == IconicState) return true;
    const Atom hidden = XInternAtom(display, "_NET_WM_STATE_HIDDEN", False);
    for (unsigned long atom :
         longProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM))
        if (atom == hidden) return true;
    return false;
}

Window activeWindow(Display* display) {
    const auto active = longProperty(display, DefaultRootWindow(display),
                                     XInternAtom(display, "_NET_ACTIVE_WINDOW", False), XA_WINDOW);
    if (!active.empty()) return active.front();
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    return focus;
}

// Asks the window manager to activate the window; "2" says a pager asks, which window managers
// honour where they would refuse an application stealing the focus.
void requestActivation(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
}

bool windowManagerRuns(Display* display) {
    XWindowAttributes root{};
    if (!XGetWindowAttributes(display, DefaultRootWindow(display), &root)) return false;
    return (root.all_event_masks & SubstructureRedirectMask) != 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t WhatKeysDoYouWant() {
    return kWantedKeys;
}

extern "C" __attribute__((visibility("default"))) std::int32_t EnumerateProgrammableFunction() {
    return 0;
}

extern "C" __attribute__((visibility("default"))) std::int32_t Configure(std::uintptr_t window) {
    // The owner is an X window, whatever session the host runs in.
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(nullptr, nullptr)) return 0;
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return 0;

    GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER, GTK_BUTTONS_OK,
                                            "%s", "Velmo.tv Navigator Version 1.0");
    gtk_window_set_title(GTK_WINDOW(box), "About");
    gtk_widget_realize(box);
    GdkWindow* owner = nullptr;
    if (window != 0) {
        owner = gdk_x11_window_foreign_new_for_display(display, static_cast<::Window>(window));
        if (owner != nullptr) gdk_window_set_transient_for(gtk_widget_get_window(box), owner);
    }
    const gint response = gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    if (owner != nullptr) g_object_unref(owner);
    // Let the box actually disappear before the host gets control back.
    while (gtk_events_pending()) gtk_main_iteration();
    return response == GTK_RESPONSE_OK ? 1 : 2;
}

extern "C" __attribute__((visibility("default"))) std::int32_t AreYouInFocus() {
    Connection connection;
    if (!connection) return 0;
    Display* display = connection.get();
    const auto application = findWindowByTitle(display, kApplicationLookup);
    if (!application) return 0;
    const auto main = findWindowByTitle(display, kMainCaption);
    if (!main) return 1;
    if (isIconic(display, *main)) {
        XMapRaised(display, *main);
        requestActivation(display, *main);
    }
    if (activeWindow(display) != *application) {
        requestActivation(display, *main);
        // Without a window manager nobody answers the request: do its work.
        if (!windowManagerRuns(display)) {
            XRaiseWindow(display, *main);
            XSetInputFocus(display, *main, RevertToParent, CurrentTime);
        }
    }
    return 1;
}

extern "C" __attribute__((visibility("default"))) std::int32_t HandleKey(std::int32_t first, std::int32_t key,
                                                                         std::int32_t event) {
    Connection connection;
    if (!connection) return 0;
    Display* display = connection.get();
    const auto main = findWindowByTitle(display, kMainCaption);
    if (!main) return 0;
    // The host keeps flags in the high halves.
    const int code = key & 0xFFFF;
    const int kind = event & 0xFFFF;
    // The host's first call for a key only asks whether the plug-in takes it; nothing is sent yet.
    if (first != 0) return kind == 1 && code >= 0 && code <= 5 ? 1 : 0;
    if (kind != 1 && kind != 2) return 0;
    const std::optional<long> command = commandFor(kPressed, code);
    if (!command || (kind == 2 && !repeatsWhenHeld(*command))) return 0;
    vlm::platform::postWindowMessage(display, *main,
                                     {kRemoteCommandMessage, kRemoteCommandMessage, *command});
    return 1;
}
