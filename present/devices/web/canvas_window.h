#pragma once
// The browser's window: the page shown on a canvas that covers the whole view,
// through WebGL, and the document's keys. Its work is done on the page's main
// thread, in the browser's own event loop: it never waits there.

#include <atomic>
#include <cstdint>
#include <functional>

#include "present/devices.h"
#include "present/key_ring.h"
#include "present/page.h"
#include "present/page_convert.h"
#include "present/page_handover.h"

struct EmscriptenKeyboardEvent;

namespace qm {

// Where the window sends the keys, called on the page's main thread.
struct CanvasKeyHandlers {
    // Every keydown and automatic repeat, whatever the key, before its entry if it has one.
    std::function<void()> keyPressed;
    // The entry of a key the game has a meaning for (present/web_keys.h).
    std::function<void(KeyEntry)> keyEntry;
};

class CanvasWindow final : public PageView {
public:
    // The page's main thread, in main(): takes the canvas "#canvas" and a WebGL
    // context on it, the document's keydown events, and shows the page in every
    // animation frame that follows a new one, on a drawing buffer of the
    // page's own size, which the page's style stretches over the view each
    // axis by its own factor, nearest pixel; black until the first page
    // comes. Ends the program through endOnWindowFailure (process_guard.h)
    // when the browser gives no WebGL.
    CanvasWindow();
    CanvasWindow(const CanvasWindow&) = delete;
    CanvasWindow& operator=(const CanvasWindow&) = delete;

    // Any thread: hands the page to the main thread, which shows it in its next animation frame.
    void show(const Page& page) override;
    // Any thread: the canvas covers the view already; the next key press
    // (but Escape) asks the browser for real full screen, which it grants
    // only within a player's input. Asked once: Escape leaves it for good.
    void requestFullScreen() override;

    // Any thread but the main one: every key press from now on goes to
    // `handlers`, which must live until disconnect. Runs on the main thread
    // and returns when it has.
    void connect(const CanvasKeyHandlers& handlers);
    // Any thread but the main one: once it returns no key reaches the handlers.
    void disconnect();

private:
    static int onAnimationFrame(double time, void* self);
    static int onKeyDown(int eventType, const EmscriptenKeyboardEvent* event, void* self);
    static void connectOnMain(CanvasWindow* window, const CanvasKeyHandlers* handlers);

    void createPicture();
    void uploadIfChanged();
    void draw();

    PageHandover handover_;
    std::atomic<bool> fullScreenWanted_{false};

    // The main thread only, from here on.
    const CanvasKeyHandlers* handlers_ = nullptr;
    bool fullScreenAsked_ = false;
    bool redrawWanted_ = true;
    unsigned program_ = 0;
    unsigned texture_ = 0;
    unsigned corners_ = 0;
    Page latest_{};
    ChangedPageConverter converter_{defaultPalette};
};

}  // namespace qm
