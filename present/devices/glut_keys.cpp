#include "present/devices/glut_keys.h"

#include <GL/freeglut.h>

#include <array>
#include <string_view>

namespace qm {

namespace {

// PC scan codes of a US keyboard, indexed by the key's position in the row strings.
struct ScanRow {
    std::string_view plain;
    std::string_view shifted;
    std::uint8_t firstCode;
};

constexpr std::array<ScanRow, 4> scanRows{{
    {"1234567890-=", "!@#$%^&*()_+", 2},
    {"qwertyuiop[]", "QWERTYUIOP{}", 16},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 30},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 43},
}};

std::uint8_t scanCodeOf(unsigned char character) {
    switch (character) {
    case 27: return 1;   // Escape
    case 8: return 14;   // Backspace
    case 9: return 15;   // Tab
    case 13: return 28;  // Enter
    case ' ': return 57;
    default: break;
    }
    // Ctrl with a letter arrives as its control code; it keeps the letter's key.
    if (character >= 1 && character <= 26) character = static_cast<unsigned char>('a' + character - 1);
    for (const ScanRow& row : scanRows) {
        for (std::string_view keys : {row.plain, row.shifted}) {
            const std::size_t at = keys.find(static_cast<char>(character));
            if (at != std::string_view::npos) return static_cast<std::uint8_t>(row.firstCode + at);
        }
    }
    return 0;
}

KeyMeaning extended(std::uint8_t code) { return KeyMeaning{KeyMeaning::Kind::Entry, KeyEntry{0, code}}; }

}  // namespace

KeyMeaning characterKey(unsigned char character) {
    // X gives Delete the character 127; on the PC it is an extended key.
    if (character == 127) return extended(83);
    return KeyMeaning{KeyMeaning::Kind::Entry, KeyEntry{character, scanCodeOf(character)}};
}

KeyMeaning specialKey(int glutKey, bool altHeld) {
    switch (glutKey) {
    case GLUT_KEY_UP: return extended(72);
    case GLUT_KEY_DOWN: return extended(80);
    case GLUT_KEY_LEFT: return extended(75);
    case GLUT_KEY_RIGHT: return extended(77);
    case GLUT_KEY_HOME: return extended(71);
    case GLUT_KEY_END: return extended(79);
    case GLUT_KEY_PAGE_UP: return extended(73);
    case GLUT_KEY_PAGE_DOWN: return extended(81);
    case GLUT_KEY_INSERT: return extended(82);
    case GLUT_KEY_DELETE: return extended(83);
    case GLUT_KEY_F4:
        // Without a window manager Alt+F4 arrives here rather than as a close request.
        if (altHeld) return KeyMeaning{KeyMeaning::Kind::EndProgram, {}};
        return extended(62);
    case GLUT_KEY_F11: return extended(133);
    case GLUT_KEY_F12: return extended(134);
    default: break;
    }
    if (glutKey >= GLUT_KEY_F1 && glutKey <= GLUT_KEY_F10) {
        return extended(static_cast<std::uint8_t>(59 + glutKey - GLUT_KEY_F1));
    }
    // Shift, Ctrl, Alt, Num Lock and the rest: the press sets the flag, nothing is queued.
    return KeyMeaning{KeyMeaning::Kind::NoEntry, {}};
}

}  // namespace qm
