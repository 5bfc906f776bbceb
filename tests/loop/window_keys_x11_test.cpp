// The keys of the real window on X, under a private Xvfb: key presses made by
// the XTest extension, as a keyboard makes them, reach the game as the same
// entries as on Windows and in the order pressed, and each press sets the
// flag once. Shift+Tab is the key that needs the window's own hook
// (present/key_event_rules.h): X turns it into ISO_Left_Tab, which gives no
// character.

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#undef None  // Xlib's macros must not reach the game's headers below
#undef Status
#undef Bool

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "present/devices/desktop/glut_window.h"
#include "present/devices/process_guard.h"
#include "tests/support/private_x_server.h"

namespace qm {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto giveUp = std::chrono::seconds(20);

// Keys held down in order and let go in the reverse order, with the entries they must bring.
struct Chord {
    std::vector<KeySym> keys;
    std::vector<KeyEntry> entries;
};

const std::vector<Chord> chords = {
    {{XK_Tab}, {{9, 15}}},
    {{XK_Shift_L, XK_Tab}, {{9, 15}}},
    {{XK_Shift_R, XK_Tab}, {{9, 15}}},
    {{XK_a}, {{'a', 30}}},
    {{XK_Shift_L, XK_a}, {{'A', 30}}},  // Shift still makes capitals
    {{XK_Shift_L}, {}},                 // alone it only sets the flag
    {{XK_Shift_L, XK_Tab, XK_w}, {{9, 15}, {'W', 17}}},
};
const Chord last = {{XK_z}, {{'z', 44}}};  // every entry before it has come once it comes

// "character/scan code" for each entry, in order.
std::string described(const std::vector<KeyEntry>& entries) {
    std::string text;
    for (const KeyEntry& entry : entries) {
        text += std::to_string(entry.character) + "/" + std::to_string(entry.scanCode) + " ";
    }
    return text;
}

// What the window gave, from the window's thread.
class Received {
public:
    void pressed() {
        std::lock_guard<std::mutex> guard(lock_);
        ++presses_;
    }
    void entry(KeyEntry entry) {
        std::lock_guard<std::mutex> guard(lock_);
        entries_.push_back(entry);
        changed_.notify_all();
    }
    // Waits until `entry` has come (false after the give-up), then returns all so far.
    bool waitFor(KeyEntry entry, std::vector<KeyEntry>& entries, int& presses) {
        std::unique_lock<std::mutex> guard(lock_);
        const bool came =
            changed_.wait_for(guard, giveUp, [&] { return !entries_.empty() && entries_.back() == entry; });
        entries = entries_;
        presses = presses_;
        return came;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<KeyEntry> entries_;
    int presses_ = 0;
};

// The test's own connection, which types as a keyboard does.
class Keyboard {
public:
    Keyboard(const std::string& display, ::Window window) : x_(XOpenDisplay(display.c_str())), window_(window) {
        if (x_ == nullptr) test::failToRun("cannot open the test's own connection");
    }
    ~Keyboard() { XCloseDisplay(x_); }

    // Waits until the window shows, then gives it the keyboard with automatic repeat off,
    // so that a press held a while on a busy machine stays one press.
    bool focus() {
        const Clock::time_point start = Clock::now();
        XWindowAttributes attributes{};
        while (XGetWindowAttributes(x_, window_, &attributes) != 0 && attributes.map_state != IsViewable) {
            if (Clock::now() - start > giveUp) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        XAutoRepeatOff(x_);
        XSetInputFocus(x_, window_, RevertToParent, CurrentTime);
        XSync(x_, False);
        ::Window focused = 0;
        int revert = 0;
        XGetInputFocus(x_, &focused, &revert);
        return focused == window_;
    }

    void type(const Chord& chord) {
        for (KeySym key : chord.keys) XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, key), True, 0);
        for (auto key = chord.keys.rbegin(); key != chord.keys.rend(); ++key) {
            XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, *key), False, 0);
        }
        XSync(x_, False);
    }

private:
    Display* x_;
    ::Window window_;
};

TEST(WindowKeysOnX, ShiftTabBringsTabsEntryAndEveryPressCountsOnce) {
    test::PrivateXServer xserver;
    guardProcess();
    GlutWindow window("window_keys_x11_test");
    Keyboard keyboard(xserver.display(), glXGetCurrentDrawable());
    Received received;

    std::vector<KeyEntry> expected;
    int expectedPresses = 0;
    for (const Chord& chord : chords) {
        expected.insert(expected.end(), chord.entries.begin(), chord.entries.end());
        expectedPresses += static_cast<int>(chord.keys.size());
    }
    expected.push_back(last.entries.front());
    ++expectedPresses;

    bool focused = false, lastCame = false;
    std::vector<KeyEntry> entries;
    int presses = 0;
    std::thread typist([&] {
        focused = keyboard.focus();
        if (focused) {
            for (const Chord& chord : chords) keyboard.type(chord);
            keyboard.type(last);
            lastCame = received.waitFor(last.entries.front(), entries, presses);
        }
        window.requestQuit();
    });
    const KeyHandlers handlers{[&] { received.pressed(); }, [&](KeyEntry entry) { received.entry(entry); }, [] {}};
    window.runEventLoop(handlers);
    typist.join();
    window.close();

    ASSERT_TRUE(focused) << "the window never showed or never took the keyboard";
    ASSERT_TRUE(lastCame) << "the last key's entry never came";
    EXPECT_EQ(described(entries), described(expected));
    EXPECT_EQ(presses, expectedPresses);
}

}  // namespace
}  // namespace qm
