/*
 * Hands entries over without a lock: push publishes a filled slot by storing the tail, pop gives
 * it back by storing the head.
 */
#include "present/key_ring.h"

namespace qm {

namespace {

constexpr std::uint32_t slotMask = KeyRing::slots - 1;
static_assert((KeyRing::slots & slotMask) == 0, "the indices wrap by masking");

}  // namespace

bool KeyRing::push(KeyEntry entry) {
    const std::uint32_t tail = tail_.load(std::memory_order_relaxed);
    const std::uint32_t next = (tail + 1) & slotMask;
    // With head 0 and tail 15, next is 0: storing it would make a full ring look empty.
    if (next == head_.load(std::memory_order_acquire)) return false;  // the free slot stays free
    entries_[tail] = entry;
    tail_.store(next, std::memory_order_release);
    return true;
}

std::optional<KeyEntry> KeyRing::pop() {
    const std::uint32_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return std::nullopt;
    const KeyEntry entry = entries_[head];
    // Only after the copy, as the writer may refill the slot once it sees this head.
    head_.store((head + 1) & slotMask, std::memory_order_release);
    return entry;
}

bool KeyRing::empty() const { return head_.load(std::memory_order_relaxed) == tail_.load(std::memory_order_acquire); }

}  // namespace qm
