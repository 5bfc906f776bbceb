// Each system's rules for the window's raw key events: which are presses, and
// what FreeGLUT is given so that a key brings the same entry everywhere.

#include <gtest/gtest.h>

#include "present/key_event_rules.h"

namespace qm {
namespace {

using Message = WindowsKeyMessage;

// Windows' virtual-key codes of the keys below.
constexpr unsigned vkShift = 0x10, vkControl = 0x11, vkAlt = 0x12, vkPause = 0x13, vkCapsLock = 0x14, vkLeftWin = 0x5B,
                   vkRightWin = 0x5C, vkMenu = 0x5D, vkNumLock = 0x90, vkScrollLock = 0x91, vkA = 0x41, vkF5 = 0x74,
                   vkF10 = 0x79;

TEST(WindowsKeyEvents, EveryKeyDownCountsAndSoDoesEachOfItsRepeats) {
    // Held modifiers and lock keys repeat on Windows; each repeat sets the flag as a key's does.
    for (unsigned key : {vkShift, vkControl, vkAlt, vkLeftWin, vkRightWin, vkCapsLock, vkNumLock, vkScrollLock, vkPause,
                         vkMenu, vkA, vkF5, vkF10}) {
        for (Message message : {Message::KeyDown, Message::SysKeyDown}) {
            for (bool repeat : {false, true}) {
                EXPECT_TRUE(windowsKeyIsPress({message, key, repeat}))
                    << "key " << key << ", message " << int(message) << ", repeat " << repeat;
            }
        }
    }
}

TEST(WindowsKeyEvents, KeyUpsAndOtherMessagesAreNoPresses) {
    for (unsigned key : {vkShift, vkCapsLock, vkA, vkF10}) {
        for (Message message : {Message::KeyUp, Message::SysKeyUp, Message::Other}) {
            EXPECT_FALSE(windowsKeyIsPress({message, key, false})) << "key " << key << ", message " << int(message);
        }
    }
}

TEST(WindowsKeyEvents, PrintScreenCountsOnceAtItsKeyUp) {
    struct Case {
        Message message;
        bool press;
    };
    const Case cases[] = {
        {Message::KeyUp, true},     // all that Windows sends for it
        {Message::SysKeyUp, true},  // with Alt held
        {Message::KeyDown, false},  // should a key-down come too, the key-up counts it
        {Message::SysKeyDown, false}, {Message::Other, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(windowsKeyIsPress({c.message, windowsPrintScreenKey, false}), c.press) << int(c.message);
    }
}

TEST(XKeyEvents, ShiftIsTakenOffTabAloneSoThatShiftTabTypesATab) {
    constexpr unsigned tab = 23, a = 38;
    constexpr unsigned shift = xShiftMask, lock = 1u << 1, control = 1u << 2, alt = 1u << 3;
    struct Case {
        unsigned keycode;
        unsigned state;
        unsigned tabKeycode;
        unsigned seen;
    };
    const Case cases[] = {
        {tab, shift, tab, 0},
        {tab, shift | control, tab, control},
        {tab, shift | lock, tab, lock},
        {tab, shift | alt, tab, alt},
        {tab, 0, tab, 0},
        {tab, control, tab, control},
        {a, shift, tab, shift},  // Shift still makes capitals
        {a, shift | lock, tab, shift | lock},
        {tab, shift, 0, shift},  // a keyboard without Tab
        {0, shift, 0, shift},
        {tab, shift, 66, shift},  // Tab elsewhere on this keyboard
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xStateForFreeglut(c.keycode, c.state, c.tabKeycode), c.seen)
            << "keycode " << c.keycode << ", state " << c.state << ", Tab's keycode " << c.tabKeycode;
    }
}

}  // namespace
}  // namespace qm
