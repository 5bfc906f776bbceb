#include "present/page_handover.h"

namespace qm {

bool PageHandover::give(const Page& page) {
    std::lock_guard<std::mutex> guard(lock_);
    // In play most frames repeat the page before: comparing costs about what
    // the copy would, and spares the window a wake-up for nothing.
    if (page.pixels == latest_.pixels) return false;
    latest_ = page;
    // Sequentially consistent, as the taker's own look at waiting() is: a
    // taker that announces it will sleep and then looks cannot miss this.
    return !waiting_.exchange(true);
}

bool PageHandover::take(Page& into) {
    if (!waiting_.load(std::memory_order_acquire)) return false;
    std::lock_guard<std::mutex> guard(lock_);
    into = latest_;
    waiting_.store(false, std::memory_order_release);
    return true;
}

}  // namespace qm
