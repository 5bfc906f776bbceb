// The local time of day the clock reference starts from, worked out from the
// system's own local time.

#include <gtest/gtest.h>

#include <ctime>

#include "present/devices/system_host.h"

namespace qm {
namespace {

TEST(SystemHost, LocalSecondsOfDayAreTheLocalClocksHoursMinutesAndSeconds) {
    // Midnight and noon in UTC in winter, noon and one second before midnight in
    // summer, and the moment of this run: whatever the zone, each is read as
    // the C library's own local time gives it.
    const std::time_t readings[] = {1'699'920'000, 1'699'963'200, 1'719'878'399, 1'719'835'200, std::time(nullptr)};
    for (std::time_t reading : readings) {
        std::uint32_t daySeconds = 99'999;
        ASSERT_TRUE(localSecondsOfDay(reading, daySeconds)) << reading;
        const std::tm local = *std::localtime(&reading);  // this thread alone reads the time here
        EXPECT_EQ(daySeconds, static_cast<std::uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec))
            << reading;
        EXPECT_LT(daySeconds, 86'400u) << reading;
    }
}

TEST(SystemHost, ASecondLaterIsOneSecondOfTheDayLaterOrTheNextDaysFirst) {
    const std::time_t start = 1'700'000'000;
    for (std::time_t reading = start; reading < start + 3; ++reading) {
        std::uint32_t now = 0, next = 0;
        ASSERT_TRUE(localSecondsOfDay(reading, now));
        ASSERT_TRUE(localSecondsOfDay(reading + 1, next));
        EXPECT_EQ(next, (now + 1) % 86'400u) << reading;
    }
}

}  // namespace
}  // namespace qm
