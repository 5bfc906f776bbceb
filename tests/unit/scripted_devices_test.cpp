// The scripted host's counting, on which the whole-game tests' clock and keys
// depend: a hook that came one poll early or late would change their course.

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/scripted_devices.h"

namespace qm::test {
namespace {

struct PeriodChange {
    std::uint64_t fromCount;
    std::uint32_t period;
};

struct CounterCase {
    const char* name;
    std::vector<PeriodChange> periods;  // in order of fromCount
    std::vector<std::uint64_t> reached;  // the counts from 1 to 20 that reach a multiple
};

TEST(MultipleCounter, ReachesEachMultipleOfThePeriodInForce) {
    const CounterCase cases[] = {
        {"every count", {{1, 1}}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {"every seventh", {{1, 7}}, {7, 14}},
        {"never at 0", {{1, 0}}, {}},
        {"a period set between multiples", {{1, 0}, {5, 3}}, {6, 9, 12, 15, 18}},
        {"a period set on a multiple", {{1, 0}, {6, 3}}, {6, 9, 12, 15, 18}},
        {"a period changed", {{1, 3}, {7, 4}}, {3, 6, 8, 12, 16, 20}},
        {"stopped", {{1, 2}, {11, 0}}, {2, 4, 6, 8, 10}},
    };
    for (const CounterCase& c : cases) {
        MultipleCounter counter;
        std::vector<std::uint64_t> reached;
        std::uint32_t period = 0;
        for (std::uint64_t count = 1; count <= 20; ++count) {
            for (const PeriodChange& change : c.periods) {
                if (change.fromCount == count) period = change.period;
            }
            if (counter.reached(count, period)) reached.push_back(count);
        }
        EXPECT_EQ(reached, c.reached) << c.name;
    }
}

}  // namespace
}  // namespace qm::test
