#pragma once
// How often the window redraws: at once when the screen has been still, and at
// most once a gap on average while the page keeps changing.

#include <chrono>
#include <optional>

namespace qm {

// A redraw may follow a still screen at once even when another redraw has just
// gone before it (a countdown step, then a key), up to `burst` in a row; after
// that, one per `gap`. The allowance refills at one redraw per gap of stillness.
class RedrawPace {
public:
    using Clock = std::chrono::steady_clock;

    // One redraw per `gap` while the page keeps changing; `burst` (at least 1) in a row after stillness.
    RedrawPace(Clock::duration gap, int burst) : gap_(gap), burst_(burst < 1 ? 1 : burst) {}

    // How long from `now` until a redraw is allowed; zero when it is allowed now.
    Clock::duration waitBefore(Clock::time_point now) const;

    // Notes a redraw made at `now`.
    void redrawn(Clock::time_point now);

private:
    Clock::duration gap_;
    int burst_;
    // When the allowance will be whole again if nothing more is redrawn; none before the first redraw.
    std::optional<Clock::time_point> refilled_;
};

}  // namespace qm
