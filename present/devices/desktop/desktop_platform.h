#pragma once
// The desktop's platform, Linux's and Windows': the system's clock and plain
// yields, OpenAL Soft, and the FreeGLUT window on the program's main thread,
// whose event loop runs there while the game plays on a thread of its own.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "present/devices/desktop/glut_window.h"
#include "present/devices/system_host.h"
#include "present/platform.h"

namespace qm {

class DesktopPlatform final : public Platform {
public:
    // The main thread, after guardProcess (process_guard.h); the window opens when the run asks.
    explicit DesktopPlatform(const char* programName) : programName_(programName) {}
    // Destroys the window and releases FreeGLUT, if the window was opened.
    ~DesktopPlatform() override;

    Host& machine() override { return host_; }
    WallClock& wallClock() override { return wallClock_; }
    Host& gameHost() override { return host_; }
    std::unique_ptr<SoundCues> openSound(int& failureStatus) override;
    PageView& openWindow() override;
    // The main thread: the window's event loop, with `play` on a thread of its own.
    void deliverWhile(const KeyHandlers& handlers, const std::function<void()>& play) override;

private:
    std::string programName_;
    SystemHost host_;
    SystemWallClock wallClock_;
    std::optional<GlutWindow> window_;
};

}  // namespace qm
