// The process guard in the browser. Lacks what the desktop guards: a page has
// no signals, no display connection to lose and no libraries loaded by name,
// so there is nothing to set up. The emergency exit ends the page's program
// with the status, which the page explains (dist/web/page.js).

#include "present/devices/process_guard.h"

#include <emscripten/emscripten.h>

#include "present/devices/posix/failure_line_posix.h"

namespace qm {

void guardProcess() {}

[[noreturn]] void endOnWindowFailure(const char* what) {
    writeFailureLine(what);
    // From any thread: the page's main thread stops every worker and tells the page the status.
    emscripten_force_exit(windowFailedStatus);
    __builtin_unreachable();
}

}  // namespace qm
