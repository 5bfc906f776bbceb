#include "present/glut_keys.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "present/pc_scan_codes.h"

namespace qm {

namespace {

// Each special key with an entry, by the browser's name of its key in the scan code table.
struct GlutSpecialKey {
    int glutKey;
    std::string_view code;
};

constexpr std::array<GlutSpecialKey, 22> glutSpecialKeys{{
    {glutKeyF1, "F1"},          {glutKeyF1 + 1, "F2"},         {glutKeyF1 + 2, "F3"},        {glutKeyF4, "F4"},
    {glutKeyF1 + 4, "F5"},      {glutKeyF1 + 5, "F6"},         {glutKeyF1 + 6, "F7"},        {glutKeyF1 + 7, "F8"},
    {glutKeyF1 + 8, "F9"},      {glutKeyF1 + 9, "F10"},        {glutKeyF1 + 10, "F11"},      {glutKeyF12, "F12"},
    {glutKeyLeft, "ArrowLeft"}, {glutKeyUp, "ArrowUp"},        {glutKeyRight, "ArrowRight"}, {glutKeyDown, "ArrowDown"},
    {glutKeyPageUp, "PageUp"},  {glutKeyPageDown, "PageDown"}, {glutKeyHome, "Home"},        {glutKeyEnd, "End"},
    {glutKeyInsert, "Insert"},  {glutKeyDelete, "Delete"},
}};

KeyMeaning extendedKey(std::string_view code) {
    const PcKey* key = pcKeyByCode(code);
    if (key == nullptr) return KeyMeaning{KeyMeaning::Kind::NoEntry, {}};
    return KeyMeaning{KeyMeaning::Kind::Entry, KeyEntry{0, key->scanCode}};
}

}  // namespace

KeyMeaning characterKey(unsigned char character) {
    // X gives Delete the character 127; on the PC it is an extended key.
    if (character == 127) return extendedKey("Delete");
    const PcKey* key = pcKeyTyping(character);
    // Ctrl with a letter arrives as its control code; it keeps the letter's key.
    // Those of Backspace, Tab and Enter are theirs first, as on the PC.
    if (key == nullptr && character >= 1 && character <= 26)
        key = pcKeyTyping(static_cast<unsigned char>('a' + character - 1));
    return KeyMeaning{KeyMeaning::Kind::Entry, KeyEntry{character, key != nullptr ? key->scanCode : std::uint8_t{0}}};
}

KeyMeaning specialKey(int glutKey, bool altHeld) {
    // Without a window manager Alt+F4 arrives here rather than as a close request.
    if (glutKey == glutKeyF4 && altHeld) return KeyMeaning{KeyMeaning::Kind::EndProgram, {}};
    const auto special = std::find_if(glutSpecialKeys.begin(), glutSpecialKeys.end(),
                                      [glutKey](const GlutSpecialKey& key) { return key.glutKey == glutKey; });
    if (special != glutSpecialKeys.end()) return extendedKey(special->code);
    // Shift, Ctrl, Alt, Num Lock and the rest: the press sets the flag, nothing is queued.
    return KeyMeaning{KeyMeaning::Kind::NoEntry, {}};
}

}  // namespace qm
