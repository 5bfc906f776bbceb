#pragma once
// The keyboard buffer: one writer (the window's thread), one reader (the game).

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace qm {

// One key press as the buffer keeps it.
struct KeyEntry {
    std::uint8_t character = 0;  // 0 for an extended key
    std::uint8_t scanCode = 0;   // the IBM PC extended code when character is 0
    bool operator==(const KeyEntry&) const = default;
};

// A ring of 16 slots handed between its two threads by atomic head and tail indices.
class KeyRing {
public:
    static constexpr int slots = 16;  // one slot always stays free: at most 15 entries

    // Writer only. Appends at the tail; false, and the entry dropped, when 15 are waiting.
    bool push(KeyEntry entry);
    // Reader only. Removes the oldest entry, if any.
    std::optional<KeyEntry> pop();
    // Reader only. True when no entry waits.
    bool empty() const;

private:
    std::array<KeyEntry, slots> entries_{};
    std::atomic<std::uint32_t> head_{0};  // next to read, written by the reader
    std::atomic<std::uint32_t> tail_{0};  // next to write, written by the writer
};

}  // namespace qm
