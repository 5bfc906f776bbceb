#pragma once
// The window that shows the page: FreeGLUT and OpenGL on the main thread, the
// page stretched over the whole window through a 320 x 200 texture.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "present/devices.h"
#include "present/key_ring.h"
#include "present/page.h"
#include "present/page_convert.h"
#include "present/page_handover.h"
#include "present/redraw_pace.h"

namespace qm {

class WindowWait;

// --- What a key press means to the game, decided apart from GLUT so that it can be tested ---

// An entry for the key buffer, a press that only sets the key-pressed flag, or the end.
struct KeyMeaning {
    enum class Kind { Entry, FlagOnly, EndProgram } kind = Kind::FlagOnly;
    KeyEntry entry{};
};

// A key that produced a character: the character with a PC scan code; Delete as NUL + 83.
KeyMeaning characterKey(unsigned char character);
// A key without a character: NUL + IBM extended code, a flag only, or Alt+F4's end.
KeyMeaning specialKey(int glutKey, bool altHeld);

// --- The window ---

// What the window tells the rest of the program, called on the window's thread.
struct WindowHandlers {
    // Every key press: its entry, or none for a key that only sets the flag (a modifier alone).
    std::function<void(std::optional<KeyEntry>)> keyPressed;
    // The close button or Alt+F4.
    std::function<void()> endRequested;
};

class GlutWindow final : public Display {
public:
    // Main thread only. Opens the 640 x 400 window "Untitled" with a black picture.
    // FreeGLUT is given the program's name and nothing else: the game takes no
    // options, and FreeGLUT's own (-display, -geometry, -iconic) would change it.
    explicit GlutWindow(const char* programName);
    // Destroys the window if it is still open.
    ~GlutWindow() override;

    // Any thread: hands the page to the window's thread, which shows it as soon
    // as the redraw pace allows; no palette and no GL here.
    void show(const Page& page) override;
    // Any thread: the window's thread switches to full screen at once.
    void requestFullScreen() override;

    // Main thread: handles events and shows the pages handed over until the
    // window is closed, Alt+F4 is pressed, or requestQuit is called.
    void runEventLoop(const WindowHandlers& handlers);
    // Any thread: makes runEventLoop return at once.
    void requestQuit();
    // Main thread, after runEventLoop: destroys the window and releases GLUT.
    void close();

private:
    static void onDisplay();
    static void onReshape(int width, int height);
    static void onCharacter(unsigned char character, int, int);
    static void onSpecial(int key, int, int);
    static void onClose();

    void carryOutRequests();
    std::chrono::nanoseconds nextWaitLimit();
    void uploadIfChanged();
    void draw();
    void deliver(const KeyMeaning& meaning);

    static GlutWindow* current_;  // GLUT's callbacks carry no pointer of their own

    std::string programName_;  // FreeGLUT's only argument, kept for as long as it may look at it
    int windowId_ = 0;
    unsigned texture_ = 0;
    const WindowHandlers* handlers_ = nullptr;
    bool leaving_ = false;  // window thread: the loop returns at its next turn

    PageHandover handover_;
    std::unique_ptr<WindowWait> wait_;
    std::atomic<bool> pageWakeWanted_{true};  // the window's thread sleeps until something happens
    std::atomic<bool> fullScreenWanted_{false};
    std::atomic<bool> quitWanted_{false};

    Page latest_{};                                   // window thread: the page taken from the hand-over
    ChangedPageConverter converter_{defaultPalette};  // window thread: the page now in the texture
    RedrawPace pace_;                                 // window thread
};

}  // namespace qm
