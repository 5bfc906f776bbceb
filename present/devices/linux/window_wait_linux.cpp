// The window's wait on X: poll() on FreeGLUT's own connection to the X server
// and on an eventfd that other threads write to wake it. Lacks nothing the
// window needs; it relies on glXGetCurrentDisplay() giving FreeGLUT's display.

#include "present/devices/desktop/window_wait.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "present/devices/process_guard.h"

namespace qm {

namespace {

[[noreturn]] void endOnSystemError(const char* what, int error) {
    const std::string line = std::string(what) + ": " + std::strerror(error);
    endOnWindowFailure(line.c_str());
}

}  // namespace

struct WindowWait::System {
    ::Display* display;
    int wakeFd;
};

WindowWait::WindowWait() : system_(std::make_unique<System>(System{glXGetCurrentDisplay(), -1})) {
    system_->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (system_->wakeFd < 0) endOnSystemError("the window's wake-up could not be made", errno);
}

WindowWait::~WindowWait() { close(system_->wakeFd); }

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
