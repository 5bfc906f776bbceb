// The window's own loop, run for real under a private Xvfb: bursts of pages at
// gaps below a millisecond, then stillness, and the last page of every burst
// must reach the screen. The wake rule (the page hand-over's flags and the
// loop's sleep, present/window_sleep.h, tested on a scripted clock in the unit
// tests) is what brings it there: a page given while the window sleeps without
// a limit, with no wake, would stay off the screen until the next key.
//
// Usage: window_loop_test [TRIALS]. Prints the figures, among them how many
// pages came later than the redraw gap and one redraw; exit status 0 when
// every last page reached the screen, however late.

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#undef None  // Xlib's macros must not reach the game's headers below
#undef Status
#undef Bool

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "present/devices/desktop/glut_window.h"
#include "present/devices/process_guard.h"
#include "tests/support/pages.h"
#include "tests/support/private_x_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// One redraw under the software renderer costs 3 to 5 ms on an idle machine;
// this leaves room for a busy one with two cores shared by several builds. A
// figure to read the latencies by, never a reason to fail: the machine's load decides it.
constexpr auto oneDraw = milliseconds(15);
constexpr auto limit = qm::GlutWindow::redrawGap + oneDraw;
// A look that comes this much later than asked for means the machine is busy.
constexpr auto busyStall = milliseconds(2);
// Long enough to tell a late page from one that never comes: the one failure.
constexpr auto giveUp = milliseconds(1000);

// How long a thread has waited, runnable, for a processor since it started
// (the second field of its schedstat); zero when the system does not tell.
Clock::duration runQueueWait(const std::string& schedstat) {
    std::FILE* file = std::fopen(schedstat.c_str(), "r");
    if (file == nullptr) return Clock::duration::zero();
    unsigned long long running = 0, waiting = 0;
    const int read = std::fscanf(file, "%llu %llu", &running, &waiting);
    std::fclose(file);
    return read == 2 ? std::chrono::nanoseconds(waiting) : std::chrono::nanoseconds::zero();
}

// The threads whose waits for a processor delay a page on its way to the
// screen: the window's thread, the renderer's threads beside it, and the X
// server's; every thread of this process and of the X server is counted.
struct Queues {
    std::vector<pid_t> processes;
    Clock::duration total() const {
        Clock::duration sum = Clock::duration::zero();
        for (pid_t process : processes) {
            std::error_code error;
            const std::string tasks = "/proc/" + std::to_string(process) + "/task";
            for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
                sum += runQueueWait(task.path().string() + "/schedstat");
            }
        }
        return sum;
    }
};

using qm::test::filled;

unsigned long rgbOf(std::uint8_t colour) {
    const qm::Rgb rgb = qm::defaultPalette[colour];
    return (static_cast<unsigned long>(rgb.red) << 16) | (static_cast<unsigned long>(rgb.green) << 8) | rgb.blue;
}

// Reads the window's middle pixel through a connection of the test's own.
class ScreenReader {
public:
    ScreenReader(const std::string& display, ::Window window) : x_(XOpenDisplay(display.c_str())), window_(window) {
        if (x_ == nullptr) qm::test::failToRun("cannot open the test's own connection");
    }
    ~ScreenReader() { XCloseDisplay(x_); }

    unsigned long middle() {
        XWindowAttributes attributes;
        XGetWindowAttributes(x_, window_, &attributes);
        XImage* image = XGetImage(x_, window_, attributes.width / 2, attributes.height / 2, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) return ~0ul;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
        XDestroyImage(image);
        return pixel;
    }

    struct Seen {
        Clock::duration after;  // `longest` when never
        Clock::duration stall;  // the longest this thread went without a look
    };

    // How long until the middle shows `rgb`, and how busy the machine was meanwhile.
    Seen until(unsigned long rgb, Clock::time_point since, Clock::duration longest = giveUp) {
        Seen seen{longest, Clock::duration::zero()};
        Clock::time_point looked = since;
        while (Clock::now() - since < longest) {
            const bool shown = middle() == rgb;
            const Clock::time_point now = Clock::now();
            seen.stall = std::max(seen.stall, now - looked);
            looked = now;
            if (shown) {
                seen.after = now - since;
                break;
            }
            std::this_thread::sleep_for(microseconds(200));
        }
        return seen;
    }

private:
    Display* x_;
    ::Window window_;
};

// Colours whose palette entries differ from each other, so that each page reads apart.
std::vector<std::uint8_t> distinctColours() {
    std::vector<std::uint8_t> colours;
    std::vector<unsigned long> seen;
    for (int index = 1; index < 256; ++index) {
        const unsigned long rgb = rgbOf(static_cast<std::uint8_t>(index));
        if (rgb == rgbOf(0) || std::find(seen.begin(), seen.end(), rgb) != seen.end()) continue;
        seen.push_back(rgb);
        colours.push_back(static_cast<std::uint8_t>(index));
    }
    return colours;
}

struct Figures {
    std::vector<double> latenciesMs;
    int late = 0;
    int busy = 0;  // trials in which this thread waited for the processor
    int never = 0;
};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The bursts, given from a thread of their own as the game's threads give them.
Figures runTrials(qm::GlutWindow& window, ScreenReader& screen, const Queues& queues, int trials) {
    Figures figures;
    std::mt19937 random(20261215);
    const std::vector<std::uint8_t> colours = distinctColours();
    // The first page waits for the window to be mapped and the renderer to start.
    std::uint8_t last = colours.front();
    window.show(filled(last));
    if (screen.until(rgbOf(last), Clock::now(), std::chrono::seconds(20)).after >= std::chrono::seconds(20))
        qm::test::failToRun("the window never showed a page");
    for (int trial = 0; trial < trials; ++trial) {
        const int pages = std::uniform_int_distribution<int>(1, 60)(random);
        for (int n = 0; n < pages; ++n) {
            std::uint8_t colour = last;
            while (colour == last) colour = colours[random() % colours.size()];
            window.show(filled(colour));
            last = colour;
            if (n + 1 < pages)
                std::this_thread::sleep_for(microseconds(std::uniform_int_distribution<int>(20, 900)(random)));
        }
        const Clock::duration queuedBefore = queues.total();
        const ScreenReader::Seen seen = screen.until(rgbOf(last), Clock::now());
        const Clock::duration queued = queues.total() - queuedBefore;
        figures.latenciesMs.push_back(ms(seen.after));
        // On a machine shared with other work the window's thread, the
        // renderer's and the X server's wait for a processor, and this
        // thread's looks come late: that much is added before a page is
        // counted late. Only a page that never comes fails the test.
        const Clock::duration busy = seen.stall + queued;
        if (busy > busyStall) ++figures.busy;
        if (seen.after >= giveUp || seen.after > limit + busy) {
            ++figures.late;
            figures.never += seen.after >= giveUp ? 1 : 0;
            std::printf(
                "trial %d: %d pages, the last on the screen after %.1f ms%s (this thread stalled %.1f ms, the "
                "program's and the X server's threads queued %.1f ms)\n",
                trial, pages, ms(seen.after), seen.after >= giveUp ? " (never)" : "", ms(seen.stall), ms(queued));
        }
        if (figures.never >= 3) {
            std::printf("stopped after trial %d: pages that never reach the screen\n", trial);
            break;
        }
        // Stillness of varying length: the pace's allowance refills, partly or wholly.
        std::this_thread::sleep_for(microseconds(std::uniform_int_distribution<int>(0, 30'000)(random)));
    }
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    const int trials = argc > 1 ? std::atoi(argv[1]) : 300;
    qm::test::PrivateXServer xserver;
    // After Xvfb has started: the signal ignored here would be ignored in it too.
    qm::guardProcess();
    int status = 1;
    {
        qm::GlutWindow window("window_loop_test");
        ScreenReader screen(xserver.display(), glXGetCurrentDrawable());
        Figures figures;
        const Queues queues{{getpid(), xserver.pid()}};
        std::thread giver([&] {
            figures = runTrials(window, screen, queues, trials);
            window.requestQuit();
        });
        const qm::KeyHandlers handlers{[] {}, [](qm::KeyEntry) {}, [] {}};
        window.runEventLoop(handlers);
        giver.join();
        window.close();

        std::vector<double> sorted = figures.latenciesMs;
        std::sort(sorted.begin(), sorted.end());
        const auto at = [&](double share) {
            return sorted[static_cast<std::size_t>(share * static_cast<double>(sorted.size() - 1))];
        };
        std::printf(
            "%zu trials: last page on the screen after p50 %.1f ms, p99 %.1f ms, max %.1f ms; %d later than "
            "%.0f ms and the machine's stalls; %d never; %d trials on a busy machine\n",
            sorted.size(), at(0.5), at(0.99), sorted.back(), figures.late - figures.never, ms(limit), figures.never,
            figures.busy);
        status = figures.never == 0 ? 0 : 1;
    }
    return status;
}
