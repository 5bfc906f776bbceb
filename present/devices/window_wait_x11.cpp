#include "present/devices/window_wait.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>  // XESetWireToEvent, the hook that sees each event as Xlib reads it
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>

namespace qm {

namespace {

[[noreturn]] int endOnDisplayLost(::Display*) { endOnWindowFailure("the connection to the X server was lost"); }

[[noreturn]] void endOnSystemError(const char* what, int error) {
    const std::string line = std::string(what) + ": " + std::strerror(error);
    endOnWindowFailure(line.c_str());
}

}  // namespace

[[noreturn]] void endOnWindowFailure(const char* what) {
    // Only write() and _exit(): this may run inside Xlib, and Xlib's own handler
    // would call exit() on this thread while the game's thread and the
    // background thread go on, running the static destructors and OpenAL
    // Soft's teardown under them.
    char line[256] = "quellmarch: ";
    std::size_t length = std::strlen(line);
    for (const char* c = what; *c != '\0' && length < sizeof line - 1; ++c) line[length++] = *c;
    line[length++] = '\n';
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line, length);
    _exit(windowFailedStatus);
}

void prepareWindowSystem() {
    XSetIOErrorHandler(endOnDisplayLost);
    // A write to an X server that has gone away must fail and reach the handler
    // above, not kill the process with SIGPIPE (seen about once in 60 ends of
    // the X server). Ignoring it costs nothing elsewhere: the sound server's
    // library already sends with MSG_NOSIGNAL, and a closed standard error only
    // loses its text.
    std::signal(SIGPIPE, SIG_IGN);
}

// Every key press on the window reaches FreeGLUT's connection, but FreeGLUT
// calls back only for the keys it has a meaning for: Pause, Scroll Lock,
// Print, Menu, AltGr and Caps Lock pass unseen. Xlib's conversion of each
// event off the wire is the one point that every press passes, in the order
// of the connection, before anyone can take it from the queue, so the press
// is counted there. A second connection watching the same window would see
// the presses too, but in its own time, out of step with FreeGLUT's.
struct WindowWait::System {
    using WireToEvent = Bool (*)(::Display*, XEvent*, xEvent*);

    ::Display* display;
    int wakeFd;
    std::function<void()> keyPressed;
    WireToEvent xlibKeyPress = nullptr;

    static System* watching;  // Xlib's hook carries no pointer of its own; one window per process

    static Bool convert(::Display* display, XEvent* event, xEvent* wire) {
        const Bool queued = watching->xlibKeyPress(display, event, wire);
        if (queued && event->type == KeyPress) watching->keyPressed();
        return queued;
    }
};

WindowWait::System* WindowWait::System::watching = nullptr;

WindowWait::WindowWait(std::function<void()> keyPressed)
    : system_(std::make_unique<System>(System{glXGetCurrentDisplay(), -1, std::move(keyPressed)})) {
    system_->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (system_->wakeFd < 0) endOnSystemError("the window's wake-up could not be made", errno);
    System::watching = system_.get();
    system_->xlibKeyPress = XESetWireToEvent(system_->display, KeyPress, System::convert);
}

WindowWait::~WindowWait() {
    XESetWireToEvent(system_->display, KeyPress, system_->xlibKeyPress);
    System::watching = nullptr;
    close(system_->wakeFd);
}

void WindowWait::wake() {
    const std::uint64_t one = 1;
    // A full counter (never reached) or an interrupted write still leaves the descriptor readable.
    [[maybe_unused]] const ssize_t written = write(system_->wakeFd, &one, sizeof one);
}

void WindowWait::wait(std::optional<std::chrono::nanoseconds> limit) {
    // Xlib may hold events read from the socket already (a GL call can read
    // them while waiting for a reply); poll() would not see those. XPending
    // also sends FreeGLUT's queued requests, the last frame's among them.
    if (XPending(system_->display) > 0) return;

    pollfd watched[2] = {
        {ConnectionNumber(system_->display), POLLIN, 0},
        {system_->wakeFd, POLLIN, 0},
    };
    timespec until{};
    if (limit) {
        const std::chrono::nanoseconds wait = limit->count() > 0 ? *limit : std::chrono::nanoseconds::zero();
        until.tv_sec = static_cast<time_t>(wait.count() / 1'000'000'000);
        until.tv_nsec = static_cast<long>(wait.count() % 1'000'000'000);
    }
    if (ppoll(watched, 2, limit ? &until : nullptr, nullptr) < 0) {
        // A signal only cuts the wait short; the loop looks again.
        if (errno == EINTR) return;
        endOnSystemError("waiting for the window's events failed", errno);
    }
    if ((watched[1].revents & POLLIN) != 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t taken = read(system_->wakeFd, &count, sizeof count);
    }
}

}  // namespace qm
