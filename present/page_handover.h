#pragma once
// The page's way from the thread that shows it to the window's thread, and the
// rule for when that way must wake the window's thread: one lock, the latest
// page, a flag that says a new one waits, and a flag that says the taker may
// be asleep with nothing but a wake to end its sleep. Both flags change only
// under the lock, so the rule holds by the lock alone, with no reasoning about
// the order in which two threads see two flags.

#include <atomic>
#include <mutex>

#include "present/page.h"

namespace qm {

class PageHandover {
public:
    // Any thread: keeps a copy of the page unless it equals the latest one kept.
    // True when the taker must be woken: the page is new, none was waiting
    // already (that gift's wake, or the taker's own look, covers this one),
    // and the taker has armed its wake.
    bool give(const Page& page);

    // The taking thread: false when no new page waits; else copies the latest
    // page into `into` and lowers the waiting flag.
    bool take(Page& into);

    // The taking thread, before a sleep that only a wake can end: asks every
    // later gift of a new page to wake it. False when a page waits already:
    // the taker must not sleep but take it. Armed when the hand-over is made.
    bool armWake();

    // The taking thread, before a sleep with a limit after which it looks
    // anyway: gifts until the next armWake need not wake it.
    void holdWakes();

    // Any thread: whether a page given since the last take waits; a hint only,
    // which may lag a gift made on another thread by a moment.
    bool waiting() const { return waiting_.load(std::memory_order_relaxed); }

private:
    std::mutex lock_;
    Page latest_{};  // starts as the all-zero page that a new window shows
    // Written under lock_ only; atomic so that take() and waiting() may look without it.
    std::atomic<bool> waiting_{false};
    bool wakeArmed_ = true;  // guarded by lock_
};

}  // namespace qm
