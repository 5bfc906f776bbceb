#include "present/redraw_pace.h"

#include <algorithm>

namespace qm {

RedrawPace::Clock::duration RedrawPace::waitBefore(Clock::time_point now) const {
    if (!refilled_) return Clock::duration::zero();
    // Each redraw still owed pushes the refill a gap further; a redraw is
    // allowed while fewer than `burst` are owed.
    const Clock::time_point allowed = *refilled_ - (burst_ - 1) * gap_;
    return now >= allowed ? Clock::duration::zero() : allowed - now;
}

void RedrawPace::redrawn(Clock::time_point now) { refilled_ = std::max(refilled_.value_or(now), now) + gap_; }

}  // namespace qm
