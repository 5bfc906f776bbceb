// The real game for the browser's benchmark page: the same program as
// main_web.cpp (the canvas window on the page's main thread, a start-up worker
// that runs the game, the background worker), with one difference: the game's
// pages reach the window through a view that counts them, so that the page
// script reads the game's frame rate (bench/web/bench_page.js). In play every
// frame shows its page once (Presentation::presentFrame), so pages are frames.

#include <emscripten/emscripten.h>

#include <memory>
#include <thread>

#include "bench/web/frame_count.h"
#include "game/flow.h"
#include "game/state.h"
#include "present/background_loop.h"
#include "present/devices/canvas_window.h"
#include "present/devices/openal_sound.h"
#include "present/devices/process_guard.h"
#include "present/devices/system_host.h"
#include "present/presentation.h"

namespace {

// Passes every page and request on to the window, counting the pages.
class CountingView final : public qm::PageView {
public:
    explicit CountingView(qm::PageView& window) : window_(window) {}

    void show(const qm::Page& page) override {
        qm::bench::framesCounted.fetch_add(1, std::memory_order_relaxed);
        window_.show(page);
    }
    void requestFullScreen() override { window_.requestFullScreen(); }

private:
    qm::PageView& window_;
};

int playGame(qm::CanvasWindow& window) {
    qm::SystemHost host;
    const qm::ClockReference clock = qm::takeClockReference(host);

    int failureStatus = 0;
    std::unique_ptr<qm::OpenAlSound> sound = qm::openAudioOutput(failureStatus);
    if (!sound) return failureStatus;

    CountingView view(window);
    qm::Presentation presentation(host, view, *sound, clock);
    qm::BackgroundLoop background(presentation, host);
    const qm::CanvasKeyHandlers handlers{
        [&] { presentation.keyPressed(); },
        [&](qm::KeyEntry entry) { presentation.queueKey(entry); },
    };
    window.connect(handlers);

    qm::GameState state;
    qm::runGame(state, presentation);

    window.disconnect();
    presentation.requestEnd();
    background.stop();
    sound->stopAll();
    sound.reset();
    return 0;
}

}  // namespace

int main() {
    qm::guardProcess();
    static qm::CanvasWindow window;
    std::thread([] { emscripten_force_exit(playGame(window)); }).detach();
    emscripten_exit_with_live_runtime();
}
