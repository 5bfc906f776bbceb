/*
 * Counts the yields up to a settling, which weighs their cost against the machine's clock and
 * sleeps off any lead; a sleep asked for from outside clears both the count and the lead.
 */
#include "present/paced_host.h"

#include <algorithm>

namespace qm {

namespace {

constexpr std::int64_t nsPerMs = 1'000'000;

}  // namespace

void PacedHost::sleepMs(std::uint32_t ms) {
    machine_.sleepMs(ms);
    restart();
}

void PacedHost::yieldProcessor() {
    machine_.yieldProcessor();
    if (++polls_ < pollsPerSettle) return;
    polls_ = 0;
    settle();
}

void PacedHost::restart() {
    polls_ = 0;
    aheadNs_ = 0;
    lastMs_ = machine_.elapsedMs();
    started_ = true;
}

void PacedHost::settle() {
    const std::uint32_t now = machine_.elapsedMs();
    // The difference of two readings, through the counter's wrap at 2^32.
    std::int64_t passedMs = started_ ? static_cast<std::int32_t>(now - lastMs_) : 0;
    if (passedMs < 0) passedMs = 0;
    lastMs_ = now;
    started_ = true;
    aheadNs_ += static_cast<std::int64_t>(pollsPerSettle) * pollCostNs_ - passedMs * nsPerMs;
    aheadNs_ = std::clamp(aheadNs_, -backlogLimitMs * nsPerMs, aheadLimitMs * nsPerMs);
    // This sleep stays in aheadNs_, because the next settling counts it as time passed. At 1500 ns
    // a poll with no time passed, 1000 polls put the game 1 500 000 ns ahead: it sleeps 1 ms, and
    // the other half carries over.
    if (aheadNs_ >= nsPerMs) machine_.sleepMs(static_cast<std::uint32_t>(aheadNs_ / nsPerMs));
}

}  // namespace qm
