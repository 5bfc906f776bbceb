#pragma once
// The window's thread's two decisions between events, apart from the window so
// that they can be tested on a scripted clock: whether to take the page handed
// over now, and how long to sleep and whether a new page must wake it.

#include <chrono>
#include <optional>

#include "present/page.h"
#include "present/page_handover.h"
#include "present/redraw_pace.h"

namespace qm {

class WindowSleep {
public:
    using Clock = RedrawPace::Clock;

    // Both outlive this; the window's thread alone calls what follows and
    // notes its redraws in `pace`, while any thread may give to `handover`.
    WindowSleep(const RedrawPace& pace, PageHandover& handover) : pace_(pace), handover_(handover) {}

    // True, with the latest page handed over copied into `into`, when a new
    // page waits and the pace allows a redraw at `now`; false, taking nothing, otherwise.
    bool takePageIfDue(Clock::time_point now, Page& into);

    // Right before the window's thread sleeps at `now`: how long it may sleep.
    // While the pace does not allow a redraw yet, the rest of that time, and a
    // page given meanwhile does not wake it (it takes the latest when it looks
    // again). Once a redraw is allowed: zero when a page waits already, else
    // no limit, and every later gift of a new page wakes it.
    std::optional<Clock::duration> limit(Clock::time_point now);

private:
    const RedrawPace& pace_;
    PageHandover& handover_;
};

}  // namespace qm
