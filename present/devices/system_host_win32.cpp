#include "present/devices/system_host.h"

#include <windows.h>
#include <timeapi.h>

namespace qm {

namespace {

// Only DLLs from the program's own folder (OpenAL32.dll) and the system's
// folders load: a DLL of the same name in the current folder, which a player
// may have started the game from, or a folder on PATH, is never picked up by
// the libraries that load DLLs by name at run time (OpenAL Soft's backends,
// the OpenGL driver). Done during static initialisation, before main and
// before any of them can load anything.
bool hardenDllSearch() { return SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS) != 0; }
[[maybe_unused]] const bool dllSearchHardened = hardenDllSearch();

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

bool localSecondsOfDay(std::time_t wallSeconds, std::uint32_t& daySeconds) {
    std::tm local{};
    if (localtime_s(&local, &wallSeconds) != 0) return false;
    daySeconds = static_cast<std::uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
    return true;
}

}  // namespace qm
