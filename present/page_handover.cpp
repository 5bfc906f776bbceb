#include "present/page_handover.h"

namespace qm {

// The rule: a gift raises `waiting_` and then reads `wakeArmed_`; the taker
// raises `wakeArmed_` and then reads `waiting_`. Both pairs run under `lock_`,
// so one of them runs wholly first and the other sees its flag: either the
// giver wakes the taker, or the taker finds the page and does not sleep. The
// lock costs the taker one uncontended acquisition per sleep, a few hundred a
// second at most. Every atomic access below may then be relaxed: the lock
// orders the flags and the page, and the atomics only let take() and
// waiting() look without it.

bool PageHandover::give(const Page& page) {
    std::lock_guard<std::mutex> guard(lock_);
    // In play most frames repeat the page before: comparing spares the copy
    // and the window a wake-up for nothing.
    if (page == latest_) return false;
    latest_ = page;
    // relaxed: under the lock (see above).
    const bool wasWaiting = waiting_.exchange(true, std::memory_order_relaxed);
    return !wasWaiting && wakeArmed_;
}

bool PageHandover::take(Page& into) {
    // relaxed: a quick look that spares the lock when nothing waits. A gift
    // that this look misses is found by armWake(), under the lock, before the
    // taker sleeps.
    if (!waiting_.load(std::memory_order_relaxed)) return false;
    std::lock_guard<std::mutex> guard(lock_);
    into = latest_;
    // relaxed: under the lock (see above).
    waiting_.store(false, std::memory_order_relaxed);
    return true;
}

bool PageHandover::armWake() {
    std::lock_guard<std::mutex> guard(lock_);
    wakeArmed_ = true;
    // relaxed: under the lock (see above).
    return !waiting_.load(std::memory_order_relaxed);
}

void PageHandover::holdWakes() {
    std::lock_guard<std::mutex> guard(lock_);
    wakeArmed_ = false;
}

}  // namespace qm
