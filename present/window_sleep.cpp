#include "present/window_sleep.h"

namespace qm {

bool WindowSleep::takePageIfDue(Clock::time_point now, Page& into) {
    return pace_.waitBefore(now) == Clock::duration::zero() && handover_.take(into);
}

std::optional<WindowSleep::Clock::duration> WindowSleep::limit(Clock::time_point now) {
    // Until the pace allows a redraw, new pages need not wake the thread: it
    // sleeps until then and takes the latest. While the page keeps changing
    // that is one wake-up per redraw, not one per page and one per redraw.
    const Clock::duration untilAllowed = pace_.waitBefore(now);
    if (untilAllowed > Clock::duration::zero()) {
        handover_.holdWakes();
        return untilAllowed;
    }
    if (!handover_.armWake()) return Clock::duration::zero();
    return std::nullopt;  // only an event or a wake can bring work
}

}  // namespace qm
