// The window's thread while the page changes in every frame, as it does while
// the sun chases the player: a thread at the game's pace (a page change and
// 1000 sched_yield() per frame) hands the real window a new page in every
// frame, and the window's thread (this program's main thread) is timed from
// /proc over 10 s after 2 s to settle. Needs an X display; tools/bench.sh runs it.

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "present/devices/desktop/glut_window.h"
#include "present/devices/process_guard.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto settle = std::chrono::seconds(2);
constexpr auto measured = std::chrono::seconds(10);
constexpr int yieldsPerFrame = 1000;

// User and system time of one of this process's threads, from /proc; negative when unreadable.
double threadCpuSeconds(long tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) return -1;
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long user = 0;
    unsigned long system = 0;
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14) user = std::stoul(field);
        if (number == 15) system = std::stoul(field);
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Changes one pixel of the page and shows it, frame after frame, then reports and ends the window's loop.
void chase(qm::GlutWindow& window, long windowTid) {
    qm::Page page;
    const Clock::time_point start = Clock::now();
    double cpuAtStart = 0;
    long frames = 0;
    long framesAtStart = 0;
    Clock::time_point measuredFrom{};
    for (bool measuring = false; Clock::now() - start < settle + measured; ++frames) {
        page.at(static_cast<int>(frames % qm::pageWidth), qm::pageHeight / 2) ^= 15;
        window.show(page);
        for (int i = 0; i < yieldsPerFrame; ++i) sched_yield();
        if (!measuring && Clock::now() - start >= settle) {
            measuring = true;
            measuredFrom = Clock::now();
            cpuAtStart = threadCpuSeconds(windowTid);
            framesAtStart = frames;
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - measuredFrom).count();
    const double cpu = threadCpuSeconds(windowTid);
    std::printf(
        "window's thread with a new page in every frame, %.0f s: %.1f %% of one core "
        "(frames handed over: %.0f/s)\n",
        seconds, cpu < 0 || cpuAtStart < 0 ? -1.0 : 100 * (cpu - cpuAtStart) / seconds,
        static_cast<double>(frames - framesAtStart) / seconds);
    window.requestQuit();
}

}  // namespace

int main(int, char** argv) {
    qm::guardProcess();
    qm::GlutWindow window(argv[0]);
    window.requestFullScreen();
    const long windowTid = syscall(SYS_gettid);
    std::thread feeder([&] { chase(window, windowTid); });
    const qm::KeyHandlers handlers{[] {}, [](qm::KeyEntry) {}, [] {}};
    window.runEventLoop(handlers);
    feeder.join();
    window.close();
    return 0;
}
