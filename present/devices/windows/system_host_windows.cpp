// The host on Windows: the performance counter, Sleep with the system timer
// at 1 ms, Sleep(0) and localtime_s. Lacks sleeps finer than the timer's 1 ms,
// and Windows 11 may stretch them to 15.6 ms while the window is hidden.

#include "present/devices/system_host.h"

#include <windows.h>
#include <timeapi.h>

namespace qm {

namespace {

std::int64_t counterNow() {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

std::int64_t counterFrequency() {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

// Taken during static initialisation, before main: the counter starts with the process.
const std::int64_t processStartCount = counterNow();
const std::int64_t countsPerSecond = counterFrequency();

}  // namespace

// Windows sleeps in steps of its timer period, 15.6 ms unless a program asks
// for less; the 1, 9, 10 and 15 ms sleeps need 1 ms. FreeGLUT asks for 1 ms
// too, but only once its window opens, after the clock reference has been
// taken with 1 ms sleeps; asking here covers the whole run. The requests
// count, so FreeGLUT's own pair does not undo this one.
SystemHost::SystemHost() { timeBeginPeriod(1); }
SystemHost::~SystemHost() { timeEndPeriod(1); }

std::uint32_t SystemHost::elapsedMs() {
    const std::int64_t counts = counterNow() - processStartCount;
    // Seconds and the rest apart, so that counts * 1000 cannot overflow in a long run.
    const std::int64_t ms = counts / countsPerSecond * 1000 + counts % countsPerSecond * 1000 / countsPerSecond;
    return static_cast<std::uint32_t>(ms);
}

void SystemHost::sleepMs(std::uint32_t ms) {
    if (ms == 0) return;
    Sleep(ms);
}

// Sleep(0) gives the rest of the time slice to another ready thread, and
// returns at once when there is none.
void SystemHost::yieldProcessor() { Sleep(0); }

bool localTimeOf(std::time_t wallSeconds, std::tm& local) { return localtime_s(&local, &wallSeconds) == 0; }

}  // namespace qm
