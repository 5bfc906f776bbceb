#pragma once
// The presentation layer's background thread, as every platform's program runs it.

#include <atomic>
#include <thread>

#include "present/devices.h"
#include "present/presentation.h"

namespace qm {

// Refreshes finished cues and, while automatic display is on, shows the page on
// every second pass. A pass sleeps 15 ms and then 1 ms rather than 16 ms at
// once: each sleep overruns by the system's timer slack, and the two together
// keep a pass a little over 16 ms, so that the showings fall about 33 ms apart,
// the pace at which the screen follows the game's drawing before its first
// frame and at the prompts, and the longest a presentFrame waits for the hand-over.
class BackgroundLoop {
public:
    // Starts the thread; `presentation` and `host` must outlive stop().
    BackgroundLoop(Presentation& presentation, Host& host)
        : thread_([this, &presentation, &host] {
              while (!stopping_.load(std::memory_order_acquire)) {
                  presentation.backgroundPass();
                  host.sleepMs(15);
                  host.sleepMs(1);
              }
          }) {}
    ~BackgroundLoop() { stop(); }
    BackgroundLoop(const BackgroundLoop&) = delete;
    BackgroundLoop& operator=(const BackgroundLoop&) = delete;

    // Ends the thread after its current pass and waits for it; once is enough.
    void stop() {
        stopping_.store(true, std::memory_order_release);
        if (thread_.joinable()) thread_.join();
    }

private:
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace qm
