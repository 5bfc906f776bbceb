/*
 * Reduces localTimeOf's broken-down local time to one count of seconds.
 */
#include "present/devices/system_host.h"

namespace qm {

bool localSecondsOfDay(std::time_t wallSeconds, std::uint32_t& daySeconds) {
    std::tm local{};
    // On failure daySeconds keeps the caller's value.
    if (!localTimeOf(wallSeconds, local)) return false;
    // 13:05:09 gives 46800 + 300 + 9 = 47109.
    daySeconds = static_cast<std::uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
    return true;
}

}  // namespace qm
