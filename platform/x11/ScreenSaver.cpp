/*
 * Switches the X server's screen saver on and off through its timeout, opening a fresh display
 * connection for each call, which Connection closes again. Without a display, only fallback_
 * changes.
 */
#include "platform/x11/ScreenSaver.h"

#include <X11/Xlib.h>

namespace vlm::platform {

namespace {

struct Connection {
    Display* display = XOpenDisplay(nullptr);
    ~Connection() {
        if (display != nullptr) XCloseDisplay(display);
    }
};

}  // namespace

bool X11ScreenSaver::active() {
    Connection c;
    if (c.display == nullptr) return fallback_;
    int timeout = 0, interval = 0, blanking = 0, exposures = 0;
    XGetScreenSaver(c.display, &timeout, &interval, &blanking, &exposures);
    return timeout != 0;
}

void X11ScreenSaver::setActive(bool on) {
    fallback_ = on;
    Connection c;
    if (c.display == nullptr) return;
    int timeout = 0, interval = 0, blanking = 0, exposures = 0;
    XGetScreenSaver(c.display, &timeout, &interval, &blanking, &exposures);
    // The live timeout is stored before being zeroed so that switching on restores it. A zero
    // timeout is never stored, which keeps 600 or the last nonzero one.
    if (!on && timeout != 0) savedTimeout_ = timeout;
    XSetScreenSaver(c.display, on ? savedTimeout_ : 0, interval, blanking, exposures);
    if (!on) XResetScreenSaver(c.display);
    XSync(c.display, False);
}

}  // namespace vlm::platform
