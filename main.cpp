// Quellmarch: takes the clock, opens the sound and the window, and runs the game
// on its own thread while the window's thread (the main thread) delivers the
// window's events.

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include "game/flow.h"
#include "game/state.h"
#include "present/devices/glut_window.h"
#include "present/devices/openal_sound.h"
#include "present/devices/process_guard.h"
#include "present/devices/system_host.h"
#include "present/presentation.h"

namespace {

// Refreshes finished cues and, while automatic display is on, shows the page on
// every second pass. A pass sleeps 15 ms and then 1 ms rather than 16 ms at
// once: each sleep overruns by the system's timer slack, and the two together
// keep a pass a little over 16 ms, so that the showings fall about 33 ms apart,
// the pace at which the screen follows the game's drawing before its first
// frame and at the prompts, and the longest a presentFrame waits for the hand-over.
class BackgroundLoop {
public:
    BackgroundLoop(qm::Presentation& presentation, qm::Host& host)
        : thread_([this, &presentation, &host] {
              while (!stopping_.load(std::memory_order_acquire)) {
                  presentation.backgroundPass();
                  host.sleepMs(15);
                  host.sleepMs(1);
              }
          }) {}
    ~BackgroundLoop() { stop(); }

    void stop() {
        stopping_.store(true, std::memory_order_release);
        if (thread_.joinable()) thread_.join();
    }

private:
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace

int main(int, char** argv) {
    qm::guardProcess();
    qm::SystemHost host;
    const qm::ClockReference clock = qm::takeClockReference(host);

    int failureStatus = 0;
    std::unique_ptr<qm::OpenAlSound> sound = qm::openAudioOutput(failureStatus);
    if (!sound) return failureStatus;

    // The game takes no options; FreeGLUT sees only the program's name.
    qm::GlutWindow window(argv[0]);
    qm::Presentation presentation(host, window, *sound, clock);
    BackgroundLoop background(presentation, host);

    qm::GameState state;
    std::thread game([&] {
        qm::runGame(state, presentation);
        window.requestQuit();  // the game is over: the event loop returns at once
    });

    const qm::WindowHandlers handlers{
        [&] { presentation.keyPressed(); },
        [&](qm::KeyEntry entry) { presentation.queueKey(entry); },
        [&] { presentation.requestEnd(); },
    };
    window.runEventLoop(handlers);

    presentation.requestEnd();
    game.join();
    background.stop();
    sound->stopAll();
    sound.reset();
    window.close();
    return 0;
}
