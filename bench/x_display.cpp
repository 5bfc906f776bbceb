/*
 * Tests the display by opening a connection and closing it again, so none stays held.
 */
#include "bench/x_display.h"

#include <X11/Xlib.h>

#include <cstdlib>

bool qm::bench::xDisplayReachable() {
    if (std::getenv("DISPLAY") == nullptr) return false;
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    XCloseDisplay(display);
    return true;
}
