#pragma once
// The window that shows the page: FreeGLUT and OpenGL on the window's thread
// (the program's main thread), the page stretched over the whole window
// through a 320 x 200 texture.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "present/devices.h"
#include "present/glut_keys.h"
#include "present/key_ring.h"
#include "present/page.h"
#include "present/page_convert.h"
#include "present/page_handover.h"
#include "present/platform.h"
#include "present/redraw_pace.h"
#include "present/window_sleep.h"

namespace qm {

class KeyEventHook;
class WindowWait;

class GlutWindow final : public PageView {
public:
    // While the page keeps changing, the window redraws once in this gap after
    // the last redraw ended: about a screen refresh, with no refresh rate to go
    // by, where one redraw under a software renderer costs 3 to 5 ms.
    static constexpr std::chrono::milliseconds redrawGap{10};
    // After a still screen this many redraws may follow at once, so that a key
    // shows at once even when a countdown step has just been drawn.
    static constexpr int redrawBurst = 2;

    // The window's thread only, after guardProcess (process_guard.h). Opens
    // the 640 x 400 window "Untitled" with a black picture.
    // FreeGLUT is given the program's name and nothing else: the game takes no
    // options, and FreeGLUT's own (-display, -geometry, -iconic) would change it.
    explicit GlutWindow(const char* programName);
    // Destroys the window if it is still open.
    ~GlutWindow() override;

    // Any thread: hands the page to the window's thread, which shows it as soon
    // as the redraw pace allows; no palette and no GL here.
    void show(const Page& page) override;
    // Any thread: as PageView says; it wakes the window's thread, which hands
    // the request to FreeGLUT, and FreeGLUT sends it before the next redraw.
    void requestFullScreen() override;

    // The window's thread: handles events and shows the pages handed over until the
    // window is closed, Alt+F4 is pressed, or requestQuit is called.
    void runEventLoop(const KeyHandlers& handlers);
    // Any thread: makes runEventLoop return at once.
    void requestQuit();
    // The window's thread, after runEventLoop: destroys the window and releases GLUT.
    void close();

private:
    static void onDisplay();
    static void onReshape(int width, int height);
    static void onCharacter(unsigned char character, int, int);
    static void onSpecial(int key, int, int);
    static void onClose();

    void carryOutRequests();
    void uploadIfChanged();
    void draw();
    void pressed();
    void deliver(const KeyMeaning& meaning);

    static GlutWindow* current_;  // GLUT's callbacks carry no pointer of their own

    std::string programName_;  // FreeGLUT's only argument, kept for as long as it may look at it
    int windowId_ = 0;
    unsigned texture_ = 0;
    const KeyHandlers* handlers_ = nullptr;
    bool leaving_ = false;  // the window's thread: the loop returns at its next turn

    PageHandover handover_;
    std::unique_ptr<WindowWait> wait_;
    std::unique_ptr<KeyEventHook> keyHook_;
    std::atomic<bool> fullScreenWanted_{false};
    std::atomic<bool> quitWanted_{false};

    Page latest_{};                                   // the window's thread: the page taken from the hand-over
    ChangedPageConverter converter_{defaultPalette};  // the window's thread: the page now in the texture
    RedrawPace pace_{redrawGap, redrawBurst};         // the window's thread
    WindowSleep sleep_{pace_, handover_};             // the window's thread
};

}  // namespace qm
