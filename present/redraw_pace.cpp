#include "present/redraw_pace.h"

namespace qm {

RedrawPace::Clock::duration RedrawPace::waitBefore(Clock::time_point now) const {
    if (!last_) return Clock::duration::zero();
    const Clock::time_point allowed = *last_ + gap_;
    // A clock read before the last redraw (another thread's reading) also waits the gap out.
    return now >= allowed ? Clock::duration::zero() : allowed - now;
}

}  // namespace qm
