#pragma once
// A host that gives every yield the cost of a desktop's, for a machine whose
// own yield costs next to nothing (a browser's worker). The game has no frame
// timer: its pace is its 1000 polls a frame, each a yield. Where a yield is a
// system call the game plays at about 2 500 frames a second; where it is
// nearly free, as fast as the processor goes. This host keeps it at the
// desktop's pace.

#include <cstdint>

#include "present/devices.h"

namespace qm {

// Wraps the machine's host for the game's thread alone (it keeps the pace's
// state unguarded). The clock and the sleeps are the machine's; each yield is
// the machine's yield, and owes `pollCostNs` besides. The debt is settled
// against the clock once every `pollsPerSettle` yields, since a millisecond
// clock cannot time one: while the game is ahead by a millisecond or more it
// sleeps the whole milliseconds off. So each span of polls lasts at least its
// cost, or longer when the game's own work takes longer, as on a slow desktop.
//   - A stall (the thread not run for a while: a frozen tab, a loaded machine)
//     is caught up by at most `backlogLimitMs`; the rest is forgiven, so
//     the game never bursts after it.
//   - A sleep asked of this host means the game is waiting (the title, a
//     pause, a prompt), not polling: the debt starts afresh after it, so that
//     no wait is banked as credit.
//   - A clock that reads less than before counts as standing still, and the
//     debt never runs further ahead than `aheadLimitMs`: a clock that jumps
//     or stops neither hangs the game nor lets it burst.
class PacedHost final : public Host {
public:
    static constexpr std::uint32_t pollsPerSettle = 1000;
    static constexpr std::int64_t backlogLimitMs = 20;
    static constexpr std::int64_t aheadLimitMs = 2;

    // `machine` must outlive this host.
    PacedHost(Host& machine, std::uint32_t pollCostNs) : machine_(machine), pollCostNs_(pollCostNs) {}

    // The machine's clock.
    std::uint32_t elapsedMs() override { return machine_.elapsedMs(); }
    // The machine's sleep; the pace starts afresh after it.
    void sleepMs(std::uint32_t ms) override;
    // The machine's yield, then, at every pollsPerSettle-th, a sleep of whatever whole
    // milliseconds the polls since the last settling are ahead of their cost.
    void yieldProcessor() override;

private:
    void restart();
    void settle();

    Host& machine_;
    std::uint32_t pollCostNs_;
    std::uint32_t polls_ = 0;   // since the last settling
    bool started_ = false;      // whether lastMs_ holds a reading
    std::uint32_t lastMs_ = 0;  // the clock at the last settling or restart
    std::int64_t aheadNs_ = 0;  // cost owed minus time passed: above 0 the game is ahead
};

}  // namespace qm
