// Quellmarch: takes the clock, opens the sound and the window, and runs the game
// on its own thread while the main thread delivers the window's events.

#include <atomic>
#include <memory>
#include <thread>

#include "game/flow.h"
#include "game/state.h"
#include "present/devices/glut_window.h"
#include "present/devices/openal_sound.h"
#include "present/devices/system_host.h"
#include "present/presentation.h"

namespace {

// Refreshes finished cues and, while automatic display is on, shows the page:
// one pass per 16 ms, its sleep split 15 + 1 as the display rhythm expects.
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

int main(int argc, char** argv) {
    qm::SystemHost host;
    const qm::ClockReference clock = qm::takeClockReference(host);

    int failureStatus = 0;
    std::unique_ptr<qm::OpenAlSound> sound = qm::openAudioOutput(failureStatus);
    if (!sound) return failureStatus;

    qm::GlutWindow window(argc, argv);
    qm::Presentation presentation(host, window, *sound, clock);
    BackgroundLoop background(presentation, host);

    qm::GameState state;
    std::thread game([&] {
        qm::runGame(state, presentation);
        window.requestQuit();  // the game is over: the event loop returns at its next timer pass
    });

    const qm::WindowHandlers handlers{
        [&](const qm::KeyEntry* entry) { presentation.keyPressed(entry); },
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
