#include "present/devices/desktop/desktop_platform.h"

#include <thread>

#include "present/devices/openal_sound.h"

namespace qm {

DesktopPlatform::~DesktopPlatform() {
    if (window_) window_->close();
}

std::unique_ptr<SoundCues> DesktopPlatform::openSound(int& failureStatus) { return openAudioOutput(failureStatus); }

PageView& DesktopPlatform::openWindow() {
    // The game takes no options; FreeGLUT sees only the program's name.
    window_.emplace(programName_.c_str());
    return *window_;
}

void DesktopPlatform::deliverWhile(const KeyHandlers& handlers, const std::function<void()>& play) {
    std::thread game([&] {
        play();
        window_->requestQuit();  // the game is over: the event loop returns at once
    });
    window_->runEventLoop(handlers);
    // A closed window ends the loop first: the game's thread unwinds at its next poll or wait.
    handlers.endRequested();
    game.join();
}

}  // namespace qm
