#pragma once
// The keyboard buffer: one writer (the window's event thread), one reader (the game).

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace qm {

struct KeyEntry {
    std::uint8_t character = 0;  // 0 for an extended key
    std::uint8_t scanCode = 0;   // the IBM PC extended code when character is 0
    bool operator==(const KeyEntry&) const = default;
};

class KeyRing {
public:
    static constexpr int slots = 16;  // one slot always stays free: at most 15 entries

    bool push(KeyEntry entry);
    // Writer only. Appends at the tail; false, and the entry dropped, when 15 are waiting.
    std::optional<KeyEntry> pop();
    // Reader only. Removes the oldest entry, if any.
    bool empty() const;
    // Reader only.

private:
    std::array<KeyEntry, slots> entries_{};
    std::atomic<std::uint32_t> head_{0};  // next to read, written by the reader
    std::atomic<std::uint32_t> tail_{0};  // next to write, written by the writer
};

}  // namespace qm
