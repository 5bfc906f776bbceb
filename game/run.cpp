// The catch that ends the game's thread, apart from the course of play: in a
// file of its own the course cannot be folded into the try block, where every
// call it makes, the thousand polls of each frame among them, would be covered
// by the catch's landing pad instead of being a plain call.

#include "game/flow.h"

namespace qm {

void runGame(GameState& s, Layer& layer) {
    try {
        playGame(s, layer);
    } catch (const ProgramEnd&) {
        // the program is ending: the window was closed or a closing prompt was answered
    }
}

}  // namespace qm
