#pragma once
// The presentation layer the game sees: the page, text, keys, clock, generator,
// drawing and sound, over whichever devices it is given.

#include <atomic>
#include <mutex>
#include <string>

#include "game/layer.h"
#include "present/devices.h"
#include "present/key_ring.h"
#include "present/page.h"
#include "present/random.h"
#include "present/text_grid.h"

namespace qm {

// Whether the background thread shows the page by itself, shared by three
// threads as one atomic value.
//   On:      the background thread shows the page on every second pass (about
//            every 33 ms), so the screen follows the game's drawing without any
//            frame. The state at start, and again while readLine waits for typing.
//   Pending: the game's thread has asked for one last automatic showing and
//            waits for it (presentFrame, and readLine as it ends).
//   Off:     nothing shows the page but the game's own thread, in presentFrame
//            and readLine.
// The game's thread writes On and Pending; the background thread writes Off,
// and only over Pending, right after its copy. Once it is Off the background
// thread no longer reads the page and the game's thread is its only user, so a
// frame's drawing takes no lock; the window's thread never touches it.
enum class AutoDisplay : std::uint8_t { On, Pending, Off };

class Presentation final : public Layer {
public:
    Presentation(Host& host, PageView& view, SoundCues& sound, ClockReference clock);

    // --- Layer: the game's thread ---
    void openScreen() override;
    void requestFullScreen() override;
    void presentFrame() override;
    void clearScreen() override;
    void setTextCursor(int row, int column) override;
    void printText(std::string_view text, bool endLine) override;
    std::string formatNumber(float value) override;
    std::string pollKey() override;
    void waitForKey() override;
    void waitForKeyOrSeconds(int seconds) override;
    std::string readLine() override;
    [[noreturn]] void endProgram() override;
    int reseededDraw(int n) override;
    void drawLine(float x1, float y1, float x2, float y2, int colour) override;
    void drawCircle(double cx, double cy, double r, int colour) override;
    void plotPixel(float x, float y, int colour) override;
    SoundHandle openSound(std::string_view name) override;
    void playSoundFile(std::string_view name) override;
    void loopSound(SoundHandle sound) override;
    void stopSound(SoundHandle sound) override;

    // --- The window's thread ---
    // Sets the key-pressed flag: every press, a modifier alone included, ends the waits.
    void keyPressed();
    // Appends the entry of a press whose flag keyPressed has set already, so
    // that each press sets the flag once; a full buffer drops it.
    void queueKey(KeyEntry entry);
    // The window was closed or Alt+F4 pressed: every wait returns and the game's thread unwinds.
    void requestEnd();

    // --- The background thread, one pass about every 16 ms ---
    // Refreshes finished cues; on every second pass shows the page while automatic display is on.
    void backgroundPass();

    // --- Read by tests and the benchmarks ---
    bool ending() const { return ending_.load(std::memory_order_relaxed); }
    AutoDisplay autoDisplay() const { return autoDisplay_.load(); }
    const Page& page() const { return page_; }
    TextCursor textCursor() const { return text_.cursor(); }
    bool rowEndHeld() const { return text_.rowEndHeld(); }
    Generator& generator() { return generator_; }

private:
    // Locks the page against the background showing, but only while automatic
    // display could be reading it: once it is off only the game's thread
    // touches the page, and a frame's drawing runs without a lock.
    class PageGuard {
    public:
        explicit PageGuard(Presentation& p) {
            if (p.autoDisplay_.load(std::memory_order_acquire) != AutoDisplay::Off) {
                lock_ = std::unique_lock<std::mutex>(p.pageLock_);
            }
        }

    private:
        std::unique_lock<std::mutex> lock_;
    };

    void throwIfEnding() const;
    void showAndWaitForOff();
    void showPageNow();

    Host& host_;
    PageView& view_;
    SoundCues& sound_;
    ClockReference clock_;
    Generator generator_;
    bool seedKnown_ = false;  // game's thread: clockSeconds of the counter reading seedMs_
    std::uint32_t seedMs_ = 0;
    double seedSeconds_ = 0;

    Page page_;
    TextGrid text_{page_};
    std::mutex pageLock_;  // held by the background showing and by the game's drawing while it runs

    KeyRing keys_;
    std::atomic<bool> keyPressedFlag_{false};
    std::atomic<bool> ending_{false};
    std::atomic<AutoDisplay> autoDisplay_{AutoDisplay::On};
    unsigned passes_ = 0;  // background thread only

    Page keptPage_;  // readLine's copy for Backspace
};

}  // namespace qm
