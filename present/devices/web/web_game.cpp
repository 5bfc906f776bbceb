// The game's run on a worker of the page. Lacks the desktop's window thread:
// the page's main thread shows the pages and takes the keys (canvas_window_web.cpp).
// The game's polls are paced (present/paced_host.h): a worker's sched_yield
// costs next to nothing, and unpaced the game would play some thirty times
// faster than on a desktop.

#include "present/devices/web/web_game.h"

#include "present/devices/openal_sound.h"
#include "present/devices/system_host.h"
#include "present/paced_host.h"
#include "present/platform.h"

namespace qm {

namespace {

// The canvas window made before main returned, its view, and the page's clocks.
class WebPlatform final : public Platform {
public:
    WebPlatform(CanvasWindow& window, PageView& view, std::uint32_t pollCostNs)
        : window_(window), view_(view), paced_(host_, pollCostNs) {}

    Host& machine() override { return host_; }
    WallClock& wallClock() override { return wallClock_; }
    // Only the game's thread is paced; the background thread sleeps on the machine's host.
    Host& gameHost() override { return paced_; }
    std::unique_ptr<SoundCues> openSound(int& failureStatus) override { return openAudioOutput(failureStatus); }
    PageView& openWindow() override { return view_; }
    // The keys come on the page's main thread while the game plays here.
    void deliverWhile(const KeyHandlers& handlers, const std::function<void()>& play) override {
        window_.connect(handlers);
        play();
        window_.disconnect();
    }

private:
    CanvasWindow& window_;
    PageView& view_;
    SystemHost host_;
    SystemWallClock wallClock_;
    PacedHost paced_;
};

}  // namespace

int playWebGame(CanvasWindow& window, PageView& view, std::uint32_t pollCostNs) {
    WebPlatform platform(window, view, pollCostNs);
    return playOn(platform);
}

}  // namespace qm
