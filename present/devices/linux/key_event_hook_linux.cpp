// The key event hook on X: Xlib's conversion of each event off the wire on
// FreeGLUT's own connection. Counts every KeyPress, the X server's automatic
// repeats among them (X's keymaps repeat no modifier or lock key), and takes
// Shift off Tab. Lacks: a press that FreeGLUT's connection never receives (a
// key the window manager or another client grabs) is not counted.

#include "present/devices/desktop/key_event_hook.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>  // XESetWireToEvent, the hook that sees each event as Xlib reads it
#include <X11/keysym.h>

#include "present/key_event_rules.h"

namespace qm {

// Every key press on the window reaches FreeGLUT's connection, but FreeGLUT
// calls back only for the keys it has a meaning for: Pause, Scroll Lock,
// Print, Menu, AltGr and Caps Lock pass unseen. Xlib's conversion of each
// event off the wire is the one point that every press passes, in the order
// of the connection, before anyone can take it from the queue, so the press
// is counted there. A second connection watching the same window would see
// the presses too, but in its own time, out of step with FreeGLUT's.
struct KeyEventHook::System {
    using WireToEvent = Bool (*)(::Display*, XEvent*, xEvent*);

    ::Display* display;
    std::function<void()> keyPressed;
    unsigned tabKeycode;
    WireToEvent xlibKeyPress = nullptr;

    static System* watching;  // Xlib's hook carries no pointer of its own; one window per process

    // Inside Xlib, with the display locked: nothing here may ask the X server anything.
    static Bool convert(::Display* display, XEvent* event, xEvent* wire) {
        const Bool queued = watching->xlibKeyPress(display, event, wire);
        if (queued && event->type == KeyPress) {
            event->xkey.state = xStateForFreeglut(event->xkey.keycode, event->xkey.state, watching->tabKeycode);
            watching->keyPressed();
        }
        return queued;
    }
};

KeyEventHook::System* KeyEventHook::System::watching = nullptr;

KeyEventHook::KeyEventHook(std::function<void()> keyPressed)
    : system_(std::make_unique<System>(System{glXGetCurrentDisplay(), std::move(keyPressed), 0})) {
    // Looked up here, outside the hook, where Xlib may still fetch the keyboard's map from the server.
    system_->tabKeycode = XKeysymToKeycode(system_->display, XK_Tab);
    System::watching = system_.get();
    system_->xlibKeyPress = XESetWireToEvent(system_->display, KeyPress, System::convert);
}

KeyEventHook::~KeyEventHook() {
    XESetWireToEvent(system_->display, KeyPress, system_->xlibKeyPress);
    System::watching = nullptr;
}

}  // namespace qm
