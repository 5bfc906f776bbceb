// The host's sleeps, yield and local time through POSIX calls: nanosleep,
// sched_yield and localtime_r, on Linux and on the browser's workers, whose C
// library asks the page for its time zone. Lacks nothing the host promises.

#include <sched.h>

#include <cerrno>
#include <ctime>

#include "present/devices/system_host.h"

namespace qm {

void SystemHost::sleepMs(std::uint32_t ms) {
    if (ms == 0) return;
    timespec wanted{static_cast<std::time_t>(ms / 1000u), static_cast<long>(ms % 1000u) * 1'000'000L};
    timespec remaining{};
    while (nanosleep(&wanted, &remaining) != 0 && errno == EINTR) wanted = remaining;
}

// sched_yield(): a zero-length nanosleep would cost ~85 us of timer slack per poll.
void SystemHost::yieldProcessor() { sched_yield(); }

bool localTimeOf(std::time_t wallSeconds, std::tm& local) { return localtime_r(&wallSeconds, &local) != nullptr; }

}  // namespace qm
