// Quellmarch: takes the clock, opens the sound and the window, and runs the game
// on its own thread while the window's thread (the main thread) delivers the
// window's events.

#include <memory>
#include <optional>
#include <thread>

#include "game/flow.h"
#include "game/state.h"
#include "present/background_loop.h"
#include "present/devices/glut_window.h"
#include "present/devices/openal_sound.h"
#include "present/devices/process_guard.h"
#include "present/devices/system_host.h"
#include "present/presentation.h"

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
    qm::BackgroundLoop background(presentation, host);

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
