/*
 * Carries the game's calls to the page, the key ring and the devices, and settles which thread may
 * show the page. Drawing goes into page_ under PageGuard and reaches the window through
 * showPageNow, from presentFrame or backgroundPass. The window's thread only sets flags and queues
 * keys, which the game's thread picks up in its polls and waits. An end request is such a flag,
 * turned into a ProgramEnd exception on the game's thread.
 */
#include "present/presentation.h"

#include <optional>

#include "present/draw.h"
#include "present/number_format.h"
#include "present/read_line.h"

namespace qm {

Presentation::Presentation(Host& host, PageView& view, SoundCues& sound, ClockReference clock)
    : host_(host), view_(view), sound_(sound), clock_(clock) {}

void Presentation::throwIfEnding() const {
    if (ending()) throw ProgramEnd{};
}

void Presentation::openScreen() {
    PageGuard guard(*this);
    page_.pixels.fill(0);
    text_.setTextCursor(1, 1);
}

void Presentation::requestFullScreen() { view_.requestFullScreen(); }

void Presentation::showPageNow() { view_.show(page_); }

void Presentation::showAndWaitForOff() {
    // Only backgroundPass answers Pending, and it needs pageLock_ to do so: a caller holding that
    // lock would wait here until the end is requested.
    autoDisplay_.store(AutoDisplay::Pending, std::memory_order_release);
    while (autoDisplay_.load(std::memory_order_acquire) != AutoDisplay::Off) {
        throwIfEnding();
        host_.sleepMs(1);
    }
}

void Presentation::presentFrame() {
    throwIfEnding();
    if (autoDisplay_.load(std::memory_order_acquire) == AutoDisplay::Off) {
        showPageNow();
    } else {
        showAndWaitForOff();
    }
}

void Presentation::clearScreen() {
    PageGuard guard(*this);
    page_.pixels.fill(0);
    // homeCursor keeps a held row end, unlike setTextCursor: after a row filled to column 40, the
    // next non-empty text starts on row 2, not row 1.
    text_.homeCursor();
}

void Presentation::setTextCursor(int row, int column) {
    PageGuard guard(*this);
    text_.setTextCursor(row, column);
}

void Presentation::printText(std::string_view text, bool endLine) {
    PageGuard guard(*this);
    text_.printText(text, endLine);
}

std::string Presentation::formatNumber(float value) { return qm::formatNumber(value); }

std::string Presentation::pollKey() {
    host_.yieldProcessor();
    throwIfEnding();
    std::optional<KeyEntry> entry = keys_.pop();
    if (!entry) return {};
    if (entry->character != 0) return std::string(1, static_cast<char>(entry->character));
    // The braces give a string of two characters; built from a C string it would stop at the NUL
    // and look like no key.
    return std::string{'\0', static_cast<char>(entry->scanCode)};
}

void Presentation::waitForKey() {
    // Presses before this call don't count. The key ring is left alone, so pollKey can still
    // return the key that ended the wait.
    keyPressedFlag_.store(false);
    while (!keyPressedFlag_.load() && !ending()) host_.sleepMs(9);
    throwIfEnding();
}

void Presentation::waitForKeyOrSeconds(int seconds) {
    keyPressedFlag_.store(false);
    const std::uint32_t start = host_.elapsedMs();
    const std::uint32_t limit = static_cast<std::uint32_t>(seconds) * 1000u;
    while (!keyPressedFlag_.load() && !ending()) {
        const std::uint32_t now = host_.elapsedMs();
        // A clock that reads less than at the start ends the wait rather than
        // leaving it to run for the whole of a wrapped counter.
        if (now < start || now - start >= limit) break;
        // With a limit of 2000 ms and 1995 gone, the last sleep is 5 ms and the wait ends without
        // reading the clock again.
        const std::uint32_t remaining = limit - (now - start);
        if (remaining > 9) {
            host_.sleepMs(9);
        } else {
            host_.sleepMs(remaining);
            break;
        }
    }
    throwIfEnding();
}

std::string Presentation::readLine() {
    const AutoDisplay remembered = autoDisplay_.load(std::memory_order_acquire);
    autoDisplay_.store(AutoDisplay::On, std::memory_order_release);
    // While the line is edited automatic display is on, so the editor takes
    // the page's lock for every change, as PageGuard would.
    LineEditor editor({page_, text_, keptPage_, pageLock_, [this] { return pollKey(); },
                       [this](std::uint32_t ms) { host_.sleepMs(ms); }});
    std::string line = editor.run();
    // Shows the finished line once more, then drawing is lock-free again. If the editor throws,
    // this is skipped and automatic display stays on.
    if (remembered == AutoDisplay::Off) showAndWaitForOff();
    return line;
}

void Presentation::endProgram() { throw ProgramEnd{}; }

int Presentation::reseededDraw(int n) {
    // The star field draws 1022 times in a frame, mostly within one millisecond:
    // the clock is still read for every draw, its conversion only when it moved.
    const std::uint32_t now = host_.elapsedMs();
    // The flag is needed because 0, the initial seedMs_, is also a possible clock reading.
    if (!seedKnown_ || now != seedMs_) {
        seedSeconds_ = clockSeconds(clock_, now);
        seedMs_ = now;
        seedKnown_ = true;
    }
    // Draws within one millisecond share a seed but can still differ: reseeding keeps the state's
    // low byte, which each draw moves on.
    return generator_.draw(n, seedSeconds_);
}

void Presentation::drawLine(float x1, float y1, float x2, float y2, int colour) {
    PageGuard guard(*this);
    qm::drawLine(page_, x1, y1, x2, y2, colour);
}

void Presentation::drawCircle(double cx, double cy, double r, int colour) {
    PageGuard guard(*this);
    qm::drawCircle(page_, cx, cy, r, colour);
}

void Presentation::plotPixel(float x, float y, int colour) {
    PageGuard guard(*this);
    qm::plotPixel(page_, x, y, colour);
}

SoundHandle Presentation::openSound(std::string_view name) { return sound_.openSound(name); }
void Presentation::playSoundFile(std::string_view name) { sound_.playSoundFile(name); }
void Presentation::loopSound(SoundHandle sound) { sound_.loopSound(sound); }
void Presentation::stopSound(SoundHandle sound) { sound_.stopSound(sound); }

void Presentation::keyPressed() { keyPressedFlag_.store(true); }

void Presentation::queueKey(KeyEntry entry) { keys_.push(entry); }

void Presentation::requestEnd() { ending_.store(true); }

void Presentation::backgroundPass() {
    sound_.refreshFinished();
    if (++passes_ % 2 != 0) return;
    if (autoDisplay_.load(std::memory_order_acquire) == AutoDisplay::Off) return;
    std::lock_guard<std::mutex> lock(pageLock_);
    showPageNow();
    AutoDisplay pending = AutoDisplay::Pending;
    // On fails the exchange and stays. A Pending written during the showing may turn Off too: the
    // game draws under the lock while display is on, so what was shown already holds all its
    // drawing.
    autoDisplay_.compare_exchange_strong(pending, AutoDisplay::Off, std::memory_order_acq_rel);
}

}  // namespace qm
