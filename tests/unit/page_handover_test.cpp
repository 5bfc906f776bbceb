// The page hand-over between the thread that shows the page and the window's
// thread: what each give and take sees, and the same on two real threads
// (run under ThreadSanitizer too).

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "present/page_handover.h"
#include "tests/support/pages.h"

namespace qm {
namespace {

using test::filled;

// One step of a script: give the page filled with `value`, or take (value unused).
struct HandoverStep {
    enum class Op { Give, Take } op;
    std::uint8_t value;
    bool result;             // what give or take returns
    std::uint8_t taken = 0;  // for a take that returns true: the fill of the page taken
};

TEST(PageHandover, GivesWakeOnlyForANewPageAndTakesReturnTheLatest) {
    using Op = HandoverStep::Op;
    const HandoverStep script[] = {
        {Op::Take, 0, false},                         // nothing given yet
        {Op::Give, 0, false},                         // the all-zero page is what the window shows already
        {Op::Take, 0, false},   {Op::Give, 7, true},  // a new page: wake the taker
        {Op::Give, 7, false},                         // the same again: nothing new
        {Op::Give, 9, false},                         // a newer page while one waits: no second wake
        {Op::Take, 0, true, 9},                       // the latest wins
        {Op::Take, 0, false},                         // taken already
        {Op::Give, 9, false},                         // unchanged from the last given
        {Op::Give, 7, true},                          // changed again
        {Op::Give, 9, false},                         // and back before the taker came: it waits still
        {Op::Take, 0, true, 9}, {Op::Give, 0, true},  // back to the first page: a change like any other
        {Op::Take, 0, true, 0},
    };
    PageHandover handover;
    Page into = filled(200);
    int line = 0;
    for (const HandoverStep& step : script) {
        ++line;
        if (step.op == Op::Give) {
            EXPECT_EQ(handover.give(filled(step.value)), step.result) << "step " << line;
        } else {
            const bool took = handover.take(into);
            EXPECT_EQ(took, step.result) << "step " << line;
            if (took) {
                EXPECT_EQ(into.pixels, filled(step.taken).pixels) << "step " << line;
            }
        }
        EXPECT_FALSE(handover.waiting() && step.op == Op::Take) << "step " << line;
    }
}

TEST(PageHandover, WaitingFollowsGivesAndTakes) {
    PageHandover handover;
    EXPECT_FALSE(handover.waiting());
    handover.give(filled(1));
    EXPECT_TRUE(handover.waiting());
    Page into;
    handover.take(into);
    EXPECT_FALSE(handover.waiting());
    handover.give(filled(1));
    EXPECT_FALSE(handover.waiting());
}

// A page that carries its number: the first four bytes hold it, every other
// pixel its remainder by 251, so a copy torn between two gifts shows.
Page numbered(std::uint32_t n) {
    Page page = filled(static_cast<std::uint8_t>(n % 251));
    for (int byte = 0; byte < 4; ++byte) page.pixels[byte] = static_cast<std::uint8_t>(n >> (8 * byte));
    return page;
}

std::uint32_t numberOf(const Page& page) {
    std::uint32_t n = 0;
    for (int byte = 0; byte < 4; ++byte) n |= std::uint32_t{page.pixels[byte]} << (8 * byte);
    return n;
}

bool whole(const Page& page) {
    const auto rest = static_cast<std::uint8_t>(numberOf(page) % 251);
    for (std::size_t i = 4; i < page.pixels.size(); ++i) {
        if (page.pixels[i] != rest) return false;
    }
    return true;
}

// The window's way of waiting: it sleeps until a give returns true, then takes.
// No page may be torn, none may come out older than one taken before, and the
// last page given must reach the taker without any wake beyond the gives' own.
TEST(PageHandover, TwoThreadsLoseNoWakeAndTearNoPage) {
    constexpr std::uint32_t gifts = 6000;
    const auto numberOfGift = [](std::uint32_t gift) { return 1 + gift * 2 / 3; };  // every third repeats
    PageHandover handover;
    std::mutex wakeLock;
    std::condition_variable wakeSignal;
    int wakes = 0;
    bool giverDone = false;

    std::thread giver([&] {
        for (std::uint32_t gift = 0; gift < gifts; ++gift) {
            if (handover.give(numbered(numberOfGift(gift)))) {
                std::lock_guard<std::mutex> guard(wakeLock);
                ++wakes;
                wakeSignal.notify_one();
            }
        }
        std::lock_guard<std::mutex> guard(wakeLock);
        giverDone = true;
        wakeSignal.notify_one();
    });

    std::vector<std::uint32_t> taken;
    Page into;
    int wakesSeen = 0;
    for (;;) {
        bool done = false;
        {
            std::unique_lock<std::mutex> guard(wakeLock);
            wakeSignal.wait(guard, [&] { return wakes > wakesSeen || giverDone; });
            done = giverDone && wakes == wakesSeen;
            wakesSeen = wakes;
        }
        if (done) break;
        if (!handover.take(into)) continue;
        ASSERT_TRUE(whole(into)) << "a torn page after " << taken.size() << " takes";
        ASSERT_TRUE(taken.empty() || numberOf(into) > taken.back())
            << "page " << numberOf(into) << " taken after page " << taken.back();
        taken.push_back(numberOf(into));
    }
    giver.join();

    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(taken.back(), numberOfGift(gifts - 1));
    EXPECT_FALSE(handover.waiting());
}

// The window's full rule on two threads: after each redraw it holds the wakes,
// then arms them and sleeps when armWake finds no page waiting. Once it sleeps,
// every new page must wake it; a sleep that sees gifts go by and no wake is a
// page left off the screen. The taker arms at a varying distance from the
// gifts, so that the few nanoseconds between its arming and its look meet a
// gift's raising and look many times over; with either pair taken out of the
// lock, or the look before the arming, the two can miss each other here.
TEST(PageHandover, ASleepingTakerIsWokenByTheNextNewPage) {
    constexpr std::uint32_t gifts = 40000;
    PageHandover handover;
    std::atomic<std::uint32_t> wakes{0}, giftsDone{0};
    std::atomic<bool> stop{false};

    std::thread giver([&] {
        Page page;
        std::uint32_t pause = 7;
        for (std::uint32_t gift = 1; gift <= gifts && !stop.load(); ++gift) {
            // Pauses of varying length, so that the taker often finds nothing waiting and sleeps.
            pause = pause * 1103515245u + 12345u;
            for (std::uint32_t n = (pause >> 16) % 8192; n > 0; --n)
                std::atomic_signal_fence(std::memory_order_seq_cst);
            page.pixels[0] = static_cast<std::uint8_t>(gift);  // every page differs from the one before
            page.pixels[1] = static_cast<std::uint8_t>(gift >> 8);
            if (handover.give(page)) wakes.fetch_add(1);
            giftsDone.fetch_add(1);
        }
    });

    Page into;
    std::uint32_t spin = 1, misses = 0, sleeps = 0;
    while (giftsDone.load() < gifts && misses == 0) {
        handover.take(into);
        spin = spin * 1103515245u + 12345u;
        for (std::uint32_t n = (spin >> 16) % 512; n > 0; --n) std::atomic_signal_fence(std::memory_order_seq_cst);
        const std::uint32_t wakesBefore = wakes.load();
        const std::uint32_t giftsBefore = giftsDone.load();
        handover.holdWakes();
        if (!handover.armWake()) continue;
        ++sleeps;
        // Asleep: a wake ends it. Three gifts finished since before the
        // arming, one of them begun after it, and no wake: a lost wake.
        while (wakes.load() == wakesBefore) {
            if (giftsDone.load() >= giftsBefore + 3) {
                // The giver counts its wake before the gift: look again.
                if (wakes.load() == wakesBefore) ++misses;
                break;
            }
            if (giftsDone.load() >= gifts) break;
        }
    }
    stop.store(true);
    giver.join();
    EXPECT_EQ(misses, 0u) << "a new page given while the taker slept did not wake it";
    // How often the taker slept depends on how the machine shares its processors.
    std::printf("the taker slept %u times over %u gifts\n", sleeps, gifts);
    EXPECT_GT(sleeps, 0u) << "the taker never slept: the test proved nothing";
}

}  // namespace
}  // namespace qm
