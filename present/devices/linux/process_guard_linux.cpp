// The process guard on Linux: POSIX signals and the Xlib connection's
// emergency exit (the Linux build always reaches its window through X, on
// XWayland too). Lacks: nothing to harden in the loading of modules, which
// follows the system's library path as every program's does.

#include "present/devices/process_guard.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <csignal>

#include "present/devices/posix/failure_line_posix.h"

namespace qm {

namespace {

[[noreturn]] int endOnDisplayLost(::Display*) { endOnWindowFailure("the connection to the X server was lost"); }

}  // namespace

void guardProcess() {
    XSetIOErrorHandler(endOnDisplayLost);
    // A write to an X server that has gone away must fail and reach the handler
    // above, not kill the process with SIGPIPE (seen about once in 60 ends of
    // the X server). Ignoring it costs nothing elsewhere: the sound server's
    // library already sends with MSG_NOSIGNAL, and a closed standard error only
    // loses its text.
    std::signal(SIGPIPE, SIG_IGN);
}

[[noreturn]] void endOnWindowFailure(const char* what) {
    // Only write() and _exit(): this may run inside Xlib, and Xlib's own handler
    // would call exit() on this thread while the game's thread and the
    // background thread go on, running the static destructors and OpenAL
    // Soft's teardown under them.
    writeFailureLine(what);
    _exit(windowFailedStatus);
}

}  // namespace qm
