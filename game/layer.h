#pragma once
// The one seam between the game and the presentation layer. The game calls
// nothing else outside game/; a test hands it any Layer it likes.

#include <string>
#include <string_view>

#include "game/state.h"

namespace qm {

// Thrown by a layer operation when the program must end (endProgram, the
// window closed, Alt+F4). It unwinds the game's thread out of whatever step
// it is in; runGame catches it and returns.
struct ProgramEnd {};

// Every operation the game calls outside game/, each called on the game's thread
// and returning only when it is done.
class Layer {
public:
    virtual ~Layer() = default;

    // --- screen, text and keyboard -------------------------------------------

    // Creates the cleared page, default palette, cursor at (1, 1); the page is shown continuously.
    virtual void openScreen() = 0;
    // Asks the display side to go full screen at its next redraw; returns at once.
    virtual void requestFullScreen() = 0;
    // Returns once the page, as it stood at the call, has been copied for display.
    virtual void presentFrame() = 0;
    // Every pixel to colour 0 and the text cursor to (1, 1); shows nothing.
    virtual void clearScreen() = 0;
    // Moves the text cursor and clears the held row end.
    virtual void setTextCursor(int row, int column) = 0;
    // Prints at the text cursor with the fit check, held row end and scrolling of rows 1 to 24.
    virtual void printText(std::string_view text, bool endLine) = 0;
    // At most 7 significant digits, a leading space unless negative.
    virtual std::string formatNumber(float value) = 0;
    // Yields the processor, then takes the oldest key: "", one character, or NUL plus an extended code.
    virtual std::string pollKey() = 0;
    // Waits for a key pressed after the call; takes nothing from the key buffer.
    virtual void waitForKey() = 0;
    // As waitForKey, ending also once the given seconds have passed.
    virtual void waitForKeyOrSeconds(int seconds) = 0;
    // Edits a line at the text cursor until Enter, showing the page meanwhile; returns the text typed.
    virtual std::string readLine() = 0;
    // Ends the program with status 0; throws ProgramEnd to stop the game's thread.
    [[noreturn]] virtual void endProgram() = 0;

    // --- random numbers ------------------------------------------------------

    // Reseeds the generator from the clock, draws, and returns a whole number from 0 to n - 1.
    virtual int reseededDraw(int n) = 0;

    // --- drawing on the page -------------------------------------------------

    // A solid line, both end points included, clipped to the page.
    virtual void drawLine(float x1, float y1, float x2, float y2, int colour) = 0;
    // An outline with vertical radius r times the mode's aspect, clipped to the page.
    virtual void drawCircle(double cx, double cy, double r, int colour) = 0;
    // One pixel at the rounded position, if it lies on the page.
    virtual void plotPixel(float x, float y, int colour) = 0;

    // --- sound cues ----------------------------------------------------------

    // Decodes a file into a new sound; 0 when it cannot be used.
    virtual SoundHandle openSound(std::string_view name) = 0;
    // Plays a file once, released when it finishes; nothing when it cannot be used.
    virtual void playSoundFile(std::string_view name) = 0;
    // Plays from the first sample, repeating; a playing sound is restarted. Ignores 0.
    virtual void loopSound(SoundHandle sound) = 0;
    // Stops the sound if it is playing. Ignores 0.
    virtual void stopSound(SoundHandle sound) = 0;
};

}  // namespace qm
