#include "present/page_handover.h"

namespace qm {

// The rule rests on two pairs that must not cross: the giver raises `waiting_`
// and then reads `wakeArmed_`; the taker raises `wakeArmed_` and then reads
// `waiting_`. Release and acquire order neither pair, since a store may still
// be on its way while the load after it reads: both sides could read the old
// value, the giver skip the wake, and the taker sleep on a waiting page with
// no limit. Sequential consistency puts the four in one order, so at least one
// side sees the other's store. The lock, held by the giver only, does not help
// here: the taker would have to take it at every sleep.

bool PageHandover::give(const Page& page) {
    std::lock_guard<std::mutex> guard(lock_);
    // In play most frames repeat the page before: comparing costs about what
    // the copy would, and spares the window a wake-up for nothing.
    if (page.pixels == latest_.pixels) return false;
    latest_ = page;
    // seq_cst: the first half of the giver's pair (see above).
    const bool wasWaiting = waiting_.exchange(true, std::memory_order_seq_cst);
    // seq_cst: the second half; it must not be read before the exchange lands.
    return !wasWaiting && wakeArmed_.load(std::memory_order_seq_cst);
}

bool PageHandover::take(Page& into) {
    // relaxed: only a quick look that spares the lock; the page itself is
    // ordered by the lock, and a gift that this look misses still finds
    // `waiting_` raised, so it is taken at the next look.
    if (!waiting_.load(std::memory_order_relaxed)) return false;
    std::lock_guard<std::mutex> guard(lock_);
    into = latest_;
    // relaxed: gifts change `waiting_` only under the same lock.
    waiting_.store(false, std::memory_order_relaxed);
    return true;
}

bool PageHandover::armWake() {
    // seq_cst: the first half of the taker's pair (see above).
    wakeArmed_.store(true, std::memory_order_seq_cst);
    // seq_cst: the second half; it must not be read before the store lands.
    return !waiting_.load(std::memory_order_seq_cst);
}

void PageHandover::holdWakes() {
    // relaxed: holding only spares wakes; a giver that still reads the old
    // armed flag wakes the taker once for nothing.
    wakeArmed_.store(false, std::memory_order_relaxed);
}

}  // namespace qm
