/*
 * Pins KeyRing as a first-in, first-out queue of two-byte key entries that holds fifteen. A push
 * into a full ring returns false and drops the new entry, and a pop from an empty one returns
 * nullopt at once. The early tests use one thread; the last puts the writer and the reader on
 * separate threads.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "present/key_ring.h"

namespace qm {
namespace {

// Spreads n over both bytes, low byte first: 300 becomes {44, 1}. Entries repeat after 65536
// numbers.
KeyEntry numberedKey(std::uint32_t n) {
    return KeyEntry{static_cast<std::uint8_t>(n & 0xff), static_cast<std::uint8_t>((n >> 8) & 0xff)};
}

TEST(KeyRing, StartsEmpty) {
    KeyRing ring;
    EXPECT_TRUE(ring.empty());
    EXPECT_EQ(ring.pop(), std::nullopt);
}

TEST(KeyRing, KeepsFifteenAndLosesTheSixteenth) {
    KeyRing ring;
    for (std::uint32_t n = 1; n <= 15; ++n) EXPECT_TRUE(ring.push(numberedKey(n))) << n;
    // A refused push must leave the queue as it was, so the pops below still give 1 to 15.
    EXPECT_FALSE(ring.push(numberedKey(16)));
    EXPECT_FALSE(ring.push(numberedKey(17)));
    for (std::uint32_t n = 1; n <= 15; ++n) EXPECT_EQ(ring.pop(), numberedKey(n)) << n;
    EXPECT_TRUE(ring.empty());
    EXPECT_EQ(ring.pop(), std::nullopt);
}

TEST(KeyRing, ExtendedKeysKeepBothBytes) {
    KeyRing ring;
    // The first byte is 0, which must come back as a real entry and not be taken for an empty
    // ring.
    const KeyEntry up{0, 72};
    const KeyEntry letter{'w', 17};
    ASSERT_TRUE(ring.push(up));
    ASSERT_TRUE(ring.push(letter));
    EXPECT_FALSE(ring.empty());
    EXPECT_EQ(ring.pop(), up);
    EXPECT_EQ(ring.pop(), letter);
}

TEST(KeyRing, RoomFreedByAPopTakesOneMore) {
    KeyRing ring;
    for (std::uint32_t n = 0; n < 15; ++n) ASSERT_TRUE(ring.push(numberedKey(n)));
    ASSERT_EQ(ring.pop(), numberedKey(0));
    EXPECT_TRUE(ring.push(numberedKey(100)));
    EXPECT_FALSE(ring.push(numberedKey(101)));
    for (std::uint32_t n = 1; n < 15; ++n) ASSERT_EQ(ring.pop(), numberedKey(n));
    EXPECT_EQ(ring.pop(), numberedKey(100));
    EXPECT_TRUE(ring.empty());
}

TEST(KeyRing, OrderHoldsAcrossManyWrapArounds) {
    KeyRing ring;
    std::uint32_t pushed = 0;
    std::uint32_t popped = 0;
    // batches of every size from 1 to 15 move the indices through all slot offsets
    for (int cycle = 0; cycle < 200; ++cycle) {
        // Sizes run 1 to 15 and start again, 1575 entries over the 200 cycles, so no two are
        // alike. Each batch is drained before the next, so even fifteen fit.
        const std::uint32_t batch = 1 + static_cast<std::uint32_t>(cycle) % 15;
        for (std::uint32_t i = 0; i < batch; ++i) ASSERT_TRUE(ring.push(numberedKey(pushed++)));
        for (std::uint32_t i = 0; i < batch; ++i) ASSERT_EQ(ring.pop(), numberedKey(popped++));
        ASSERT_TRUE(ring.empty());
    }
    EXPECT_EQ(pushed, popped);
}

TEST(KeyRing, FullRingAtEveryOffsetStillHoldsFifteen) {
    KeyRing ring;
    for (std::uint32_t offset = 0; offset < 2 * KeyRing::slots; ++offset) {
        ASSERT_TRUE(ring.push(numberedKey(offset)));
        ASSERT_EQ(ring.pop(), numberedKey(offset));
        for (std::uint32_t n = 0; n < 15; ++n) ASSERT_TRUE(ring.push(numberedKey(n)));
        ASSERT_FALSE(ring.push(numberedKey(99)));
        for (std::uint32_t n = 0; n < 15; ++n) ASSERT_EQ(ring.pop(), numberedKey(n));
        ASSERT_TRUE(ring.empty());
    }
}

TEST(KeyRing, OneWriterAndOneReaderOnTwoThreads) {
    KeyRing ring;
    constexpr std::uint32_t total = 1'000'000;
    // The writer offers the same number again until it is taken, so a full ring delays entries but
    // loses none.
    std::thread writer([&ring] {
        for (std::uint32_t n = 0; n < total; ++n) {
            while (!ring.push(numberedKey(n))) std::this_thread::yield();
        }
    });
    std::uint32_t expected = 0;
    // Mismatches are counted, not reported one by one, and expected moves on after each pop, so a
    // wrong entry cannot stall the loop.
    std::uint32_t outOfOrder = 0;
    while (expected < total) {
        if (auto entry = ring.pop()) {
            if (*entry != numberedKey(expected)) ++outOfOrder;
            ++expected;
        } else {
            std::this_thread::yield();
        }
    }
    // The join comes before the checks because destroying a thread that is still joinable ends the
    // program.
    writer.join();
    EXPECT_EQ(outOfOrder, 0u);
    EXPECT_TRUE(ring.empty());
}

}  // namespace
}  // namespace qm
