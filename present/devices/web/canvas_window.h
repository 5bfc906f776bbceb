#pragma once
// The browser's window: the page shown on a canvas through WebGL, and the
// document's keys. Its work is done on the page's main thread, in the
// browser's own event loop: it never waits there. Where the canvas lies in the
// view is the page's style (dist/web/index.html).

#include <atomic>
#include <cstdint>
#include <functional>

#include "present/devices.h"
#include "present/key_ring.h"
#include "present/page.h"
#include "present/page_convert.h"
#include "present/page_handover.h"
#include "present/platform.h"

struct EmscriptenKeyboardEvent;
struct EmscriptenTouchEvent;

namespace qm {

class CanvasWindow final : public PageView {
public:
    // The page's main thread, in main(): takes the canvas "#canvas" and a WebGL
    // context on it, the document's keydown and touchend events, and shows the
    // page in every animation frame that follows a new one, on a drawing buffer
    // of the page's own size, which the page's style stretches, nearest pixel;
    // black until the first page comes. A lost context is kept: once the
    // browser restores it, the window builds its picture again and shows the
    // latest page. The animation frames stop once the program has ended. Ends
    // the program through endOnWindowFailure (process_guard.h) when the
    // browser gives no WebGL.
    CanvasWindow();
    CanvasWindow(const CanvasWindow&) = delete;
    CanvasWindow& operator=(const CanvasWindow&) = delete;

    // Any thread: hands the page to the main thread, which shows it in its next animation frame.
    void show(const Page& page) override;
    // Any thread: the canvas covers the view already; the next key press
    // (but Escape) or the end of a touch made within a player's activation
    // asks the browser for real full screen, which it grants only then.
    // Asked once: Escape leaves it for good.
    void requestFullScreen() override;

    // Any thread but the main one: every key press from now on goes to
    // `handlers`, which must live until disconnect. Runs on the main thread
    // and returns when it has.
    void connect(const KeyHandlers& handlers);
    // Any thread but the main one: once it returns no key reaches the handlers.
    void disconnect();

private:
    static int onAnimationFrame(double time, void* self);
    static int onKeyDown(int eventType, const EmscriptenKeyboardEvent* event, void* self);
    static int onTouchEnd(int eventType, const EmscriptenTouchEvent* event, void* self);
    static int onContextLost(int eventType, const void* reserved, void* self);
    static int onContextRestored(int eventType, const void* reserved, void* self);
    static void connectOnMain(CanvasWindow* window, const KeyHandlers* handlers);

    void askFullScreenWithinActivation();
    bool createPicture();
    void uploadIfChanged();
    void draw();

    PageHandover handover_;
    std::atomic<bool> fullScreenWanted_{false};

    // The main thread only, from here on.
    const KeyHandlers* handlers_ = nullptr;
    bool fullScreenAsked_ = false;
    bool redrawWanted_ = true;
    bool contextLost_ = false;
    int context_ = 0;
    unsigned program_ = 0;
    unsigned texture_ = 0;
    unsigned corners_ = 0;
    Page latest_{};
    ChangedPageConverter converter_{defaultPalette};
};

}  // namespace qm
