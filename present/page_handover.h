#pragma once
// The page's way from the thread that shows it to the window's thread: one lock,
// the latest page, and a flag that says a new one waits.

#include <atomic>
#include <mutex>

#include "present/page.h"

namespace qm {

class PageHandover {
public:
    // Any thread: keeps a copy of the page unless it equals the latest one kept.
    // True when this gift raised the waiting flag, that is when the taker may
    // be asleep and must be woken; false for an unchanged page or when a page
    // was already waiting.
    bool give(const Page& page);

    // The taking thread: false when no new page waits; else copies the latest
    // page into `into` and lowers the flag.
    bool take(Page& into);

    // Any thread: whether a page given since the last take waits.
    bool waiting() const { return waiting_.load(); }

private:
    std::mutex lock_;
    Page latest_{};  // starts as the all-zero page that a new window shows
    std::atomic<bool> waiting_{false};
};

}  // namespace qm
