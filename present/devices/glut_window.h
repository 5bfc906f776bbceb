#pragma once
// The window that shows the page: FreeGLUT and OpenGL on the main thread, the
// page stretched over the whole window through a 320 x 200 texture.

#include <atomic>
#include <functional>
#include <mutex>

#include "present/devices.h"
#include "present/key_ring.h"
#include "present/page.h"
#include "present/page_convert.h"

namespace qm {

// What a key press means to the game, decided apart from GLUT so that it can be tested.
struct KeyMeaning {
    enum class Kind { Entry, FlagOnly, EndProgram } kind = Kind::FlagOnly;
    KeyEntry entry{};
};

KeyMeaning characterKey(unsigned char character);
// A key that produced a character: the character with a PC scan code; Delete as NUL + 83.
KeyMeaning specialKey(int glutKey, bool altHeld);
// A key without a character: NUL + IBM extended code, a flag only, or Alt+F4's end.

struct WindowHandlers {
    std::function<void(const KeyEntry*)> keyPressed;  // null entry: a key that only sets the flag
    std::function<void()> endRequested;               // close button or Alt+F4
};

class GlutWindow final : public Display {
public:
    GlutWindow(int& argc, char** argv);
    // Opens the 640 x 400 window "Untitled" with a black picture. Main thread only.
    ~GlutWindow() override;
    // Destroys the window if it is still open.

    void show(const Page& page) override;
    // Any thread: copies the page for the next timer pass; no palette, no GL here.
    void requestFullScreen() override;
    // Any thread: the next timer pass switches to full screen.

    void runEventLoop(const WindowHandlers& handlers);
    // Main thread: delivers events until the window is closed, Alt+F4, or requestQuit.
    void requestQuit();
    // Any thread: makes runEventLoop return at its next timer pass.
    void close();
    // Main thread, after runEventLoop: destroys the window and releases GLUT.

private:
    static void onTimer(int);
    static void onDisplay();
    static void onReshape(int width, int height);
    static void onCharacter(unsigned char character, int, int);
    static void onSpecial(int key, int, int);
    static void onClose();

    void timerPass();
    void uploadIfChanged();
    void draw();
    void deliver(const KeyMeaning& meaning);

    static GlutWindow* current_;  // GLUT's callbacks carry no pointer of their own

    int windowId_ = 0;
    unsigned texture_ = 0;
    const WindowHandlers* handlers_ = nullptr;

    std::mutex handOverLock_;         // guards handedOver_ between show() and the timer
    Page handedOver_{};               // the latest page given to show()
    std::atomic<bool> pageWaiting_{false};
    std::atomic<bool> fullScreenWanted_{false};
    std::atomic<bool> quitWanted_{false};

    Page latest_{};                                    // GLUT thread: the page taken from handedOver_
    ChangedPageConverter converter_{defaultPalette};  // GLUT thread: the page now in the texture
};

}  // namespace qm
