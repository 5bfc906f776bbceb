#pragma once
// How often the window redraws: at once when the screen has been still, and no
// sooner than a fixed gap after the last redraw while the page keeps changing.

#include <chrono>
#include <optional>

namespace qm {

class RedrawPace {
public:
    using Clock = std::chrono::steady_clock;

    // A redraw is allowed once `gap` has passed since the one before.
    explicit RedrawPace(Clock::duration gap) : gap_(gap) {}

    // How long from `now` until a redraw is allowed; zero when it is allowed now.
    Clock::duration waitBefore(Clock::time_point now) const;

    // Notes a redraw made at `now`.
    void redrawn(Clock::time_point now) { last_ = now; }

private:
    Clock::duration gap_;
    std::optional<Clock::time_point> last_;  // none before the first redraw
};

}  // namespace qm
