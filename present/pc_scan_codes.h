#pragma once
// The keys of a US PC keyboard and the codes the game's key entries carry for
// them: the one table that both the desktop's key rules (present/glut_keys.h,
// which know a key by the character it types or by FreeGLUT's code) and the
// browser's (present/web_keys.h, which know it by its physical key) read.

#include <cstdint>
#include <span>
#include <string_view>

namespace qm {

struct PcKey {
    enum class Kind {
        // Types a character: its entry is the character typed with the key's scan code.
        Character,
        // Escape, Backspace, Tab and Enter: their entry is their control character with the key's scan code.
        Control,
        // Types nothing: its entry is NUL with the IBM PC extended code.
        Extended,
    };
    Kind kind = Kind::Character;
    // The browser's name of the physical key (KeyboardEvent.code). For a
    // Control or Extended key it is also the name the event's `key` gives.
    std::string_view code;
    // The key's scan code; for an Extended key, its extended code.
    std::uint8_t scanCode = 0;
    // What the key types on a US layout, without and with Shift. 0 on the
    // keypad, whose characters the main block's keys type, and on an Extended key.
    unsigned char plain = 0;
    unsigned char shifted = 0;
};

// Every key of the table, by scan code.
std::span<const PcKey> pcKeys();

// The key the browser names `code`; null for a name no key of the table has.
const PcKey* pcKeyByCode(std::string_view code);

// The key that types `character` on a US layout, with Shift or without, its
// control character for a Control key; null for 0 and for a character no key types.
const PcKey* pcKeyTyping(unsigned char character);

}  // namespace qm
