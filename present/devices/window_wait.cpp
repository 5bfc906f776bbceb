#include "present/devices/window_wait.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace qm {

namespace {

::Display* x(void* display) { return static_cast<::Display*>(display); }

// A second connection that also receives the window's key presses: the X
// server sends key events to every client that selected them on the window.
::Display* openKeyWatch(::Display* glut, ::Window window) {
    ::Display* own = XOpenDisplay(DisplayString(glut));
    if (own == nullptr) return nullptr;
    XSelectInput(own, window, KeyPressMask);
    XKeysymToKeycode(own, XK_Caps_Lock);  // fetches the keyboard map now, not at the first key
    XFlush(own);
    return own;
}

}  // namespace

WindowWait::WindowWait()
    : glutDisplay_(glXGetCurrentDisplay()),
      ownDisplay_(openKeyWatch(x(glutDisplay_), static_cast<::Window>(glXGetCurrentDrawable()))),
      wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (wakeFd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

WindowWait::~WindowWait() {
    if (ownDisplay_ != nullptr) XCloseDisplay(x(ownDisplay_));
    close(wakeFd_);
}

void WindowWait::wake() {
    const std::uint64_t one = 1;
    // A full counter (never reached) or an interrupted write still leaves the descriptor readable.
    [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof one);
}

void WindowWait::wait(std::chrono::nanoseconds limit) {
    // Xlib may hold events read from the socket already (a GL call can read
    // them while waiting for a reply); poll() would not see those. XPending
    // also sends FreeGLUT's queued requests, the last frame's among them.
    if (XPending(x(glutDisplay_)) > 0) return;
    readOwnEvents();
    if (capsLockPresses_ > 0) return;

    pollfd watched[3] = {
        {ConnectionNumber(x(glutDisplay_)), POLLIN, 0},
        {wakeFd_, POLLIN, 0},
        {ownDisplay_ != nullptr ? ConnectionNumber(x(ownDisplay_)) : -1, POLLIN, 0},
    };
    timespec until{};
    timespec* timeout = nullptr;
    if (limit >= std::chrono::nanoseconds::zero()) {
        until.tv_sec = static_cast<time_t>(limit.count() / 1'000'000'000);
        until.tv_nsec = static_cast<long>(limit.count() % 1'000'000'000);
        timeout = &until;
    }
    ppoll(watched, 3, timeout, nullptr);
    if ((watched[1].revents & POLLIN) != 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t read_ = read(wakeFd_, &count, sizeof count);
    }
    readOwnEvents();
}

void WindowWait::readOwnEvents() {
    if (ownDisplay_ == nullptr) return;
    while (XPending(x(ownDisplay_)) > 0) {
        XEvent event;
        XNextEvent(x(ownDisplay_), &event);
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
        } else if (event.type == KeyPress && XLookupKeysym(&event.xkey, 0) == XK_Caps_Lock) {
            ++capsLockPresses_;
        }
    }
}

int WindowWait::takeCapsLockPresses() {
    const int presses = capsLockPresses_;
    capsLockPresses_ = 0;
    return presses;
}

}  // namespace qm
