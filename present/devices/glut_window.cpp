#include "present/devices/glut_window.h"

#include <GL/glew.h>  // first: it refuses to follow gl.h, which freeglut.h brings
#include <GL/freeglut.h>
#include <X11/Xlib.h>  // after the GL headers: its macros (None, Status, True...) must not reach them
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <string_view>

#include "present/devices/window_wait.h"

namespace qm {

namespace {

constexpr int windowWidth = 640;
constexpr int windowHeight = 400;
// While the page keeps changing (the sun chasing the player changes it in
// every frame, thousands of times a second), the window redraws once in this
// gap after the last redraw ended: about a screen refresh, with no refresh
// rate to go by, where one redraw under a software renderer costs 3 to 5 ms.
// After a still screen two redraws may follow at once, so that a key shows at
// once even when a countdown step has just been drawn.
constexpr auto redrawGap = std::chrono::milliseconds(10);
constexpr int redrawBurst = 2;

// Exit status when the X server goes away under the game (a logout, a crash of
// the server): 1, as Xlib's own handler has it.
constexpr int displayLostStatus = 1;

// Xlib's own handler calls exit() on this thread while the game's thread and
// the background thread go on: the static destructors and OpenAL Soft's
// teardown then run under them ("1 device not closed"), racing the threads
// that still use the sound. _exit ends every thread at once and runs no
// destructor; closing the process's descriptors stops its sound, at the device
// or at the sound server.
[[noreturn]] int endOnDisplayLost(::Display*) {
    static constexpr char message[] = "quellmarch: the connection to the X server was lost\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
    _exit(displayLostStatus);
}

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
    // Shift, Ctrl, Alt, Num Lock and the rest: the press is noticed, nothing is queued.
    return KeyMeaning{KeyMeaning::Kind::FlagOnly, {}};
}

GlutWindow* GlutWindow::current_ = nullptr;

GlutWindow::GlutWindow(const char* programName)
    : programName_(programName != nullptr ? programName : "quellmarch"), pace_(redrawGap, redrawBurst) {
    char* argv[] = {programName_.data(), nullptr};
    int argc = 1;
    XSetIOErrorHandler(endOnDisplayLost);
    // A write to an X server that has gone away must fail and reach the handler
    // above, not kill the process with SIGPIPE (seen about once in 60 ends of
    // the X server). Ignoring it costs nothing elsewhere: the sound server's
    // library already sends with MSG_NOSIGNAL, and a closed standard error only
    // loses its text.
    std::signal(SIGPIPE, SIG_IGN);
    glutInit(&argc, argv);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE);
    glutInitWindowSize(windowWidth, windowHeight);
    windowId_ = glutCreateWindow("Untitled");
    glewInit();  // the display path below needs nothing past OpenGL 1.1, so a failure is not fatal
    wait_ = std::make_unique<WindowWait>();

    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pageWidth, pageHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, converter_.texels());
    glEnable(GL_TEXTURE_2D);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);

    current_ = this;
    glutDisplayFunc(onDisplay);
    glutReshapeFunc(onReshape);
    glutKeyboardFunc(onCharacter);
    glutSpecialFunc(onSpecial);
    glutCloseFunc(onClose);
    glutIgnoreKeyRepeat(0);  // a held steering key goes on steering at the system's repeat rate
}

GlutWindow::~GlutWindow() {
    close();
    if (current_ == this) current_ = nullptr;
}

void GlutWindow::show(const Page& page) {
    // Only a gift that finds no page waiting wakes the window: one already
    // waiting is taken with this one, and an unchanged page needs no redraw.
    // Nor while the redraw pace holds the window back: it looks when it may.
    if (handover_.give(page) && pageWakeWanted_.load()) wait_->wake();
}

void GlutWindow::requestFullScreen() {
    fullScreenWanted_.store(true, std::memory_order_release);
    wait_->wake();
}

void GlutWindow::requestQuit() {
    quitWanted_.store(true, std::memory_order_release);
    wait_->wake();
}

// FreeGLUT is not thread-safe, so every GLUT and GL call stays on this thread.
// glutMainLoop would sleep only until its next timer, and nothing another
// thread does can wake it, so a new page would wait for a timer pass. The loop
// is driven here instead: glutMainLoopEvent handles whatever X events are
// queued, and one wait covers the X connection, the other threads' wake-ups
// and the redraw pace. A key reaches the game, and a new page the screen, as
// soon as they arrive, and with nothing to do the thread sleeps.
void GlutWindow::runEventLoop(const WindowHandlers& handlers) {
    handlers_ = &handlers;
    leaving_ = false;
    while (!leaving_) {
        carryOutRequests();
        if (leaving_) break;
        glutMainLoopEvent();  // key callbacks, the redraw, full-screen work, the close request
        if (leaving_) break;
        // FreeGLUT gives Caps Lock no callback; the wait's own connection sees it.
        for (int presses = wait_->takeCapsLockPresses(); presses > 0; --presses) {
            deliver(KeyMeaning{KeyMeaning::Kind::FlagOnly, {}});
        }
        wait_->wait(nextWaitLimit());
    }
    handlers_ = nullptr;
}

void GlutWindow::close() {
    if (glutGet(GLUT_INIT_STATE) == 0) return;
    wait_.reset();
    if (windowId_ != 0) glutDestroyWindow(windowId_);
    windowId_ = 0;
    glutExit();
}

void GlutWindow::carryOutRequests() {
    if (quitWanted_.load(std::memory_order_acquire)) {
        leaving_ = true;
        return;
    }
    // A close request (the close button, a window manager's Alt+F4) takes the
    // current window away before its close callback ends the loop: a window
    // call in between would make freeglut end the process with status 1.
    if (glutGetWindow() == 0) return;
    if (fullScreenWanted_.exchange(false, std::memory_order_acq_rel)) glutFullScreen();
    if (pace_.waitBefore(RedrawPace::Clock::now()) == RedrawPace::Clock::duration::zero() && handover_.take(latest_)) {
        uploadIfChanged();
    }
}

std::chrono::nanoseconds GlutWindow::nextWaitLimit() {
    // Until the pace allows a redraw, new pages need not wake the thread: it
    // sleeps until then and takes the latest. While the page keeps changing
    // that is one wake-up per redraw, not one per page and one per redraw.
    const RedrawPace::Clock::duration untilAllowed = pace_.waitBefore(RedrawPace::Clock::now());
    if (untilAllowed > RedrawPace::Clock::duration::zero()) {
        pageWakeWanted_.store(false);
        return untilAllowed;
    }
    // Asked for before looking: a page given in between either sees the wish or is seen here.
    pageWakeWanted_.store(true);
    if (handover_.waiting()) return std::chrono::nanoseconds::zero();
    return std::chrono::nanoseconds(-1);
}

void GlutWindow::uploadIfChanged() {
    const std::uint32_t* texels = converter_.convertIfChanged(latest_);
    if (texels == nullptr) return;
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, pageWidth, pageHeight, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glutPostRedisplay();
}

void GlutWindow::draw() {
    // The quad covers the whole window, so the picture needs no clearing first.
    glBindTexture(GL_TEXTURE_2D, texture_);
    // Page row 0 is the top of the window; each axis is stretched by its own factor.
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(-1.0f, -1.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(1.0f, -1.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(1.0f, 1.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
    glutSwapBuffers();
    // Paced from the end of a redraw, as the timer it replaces was re-armed
    // after its pass: a slow renderer redraws less often, never more.
    pace_.redrawn(RedrawPace::Clock::now());
}

void GlutWindow::deliver(const KeyMeaning& meaning) {
    if (handlers_ == nullptr) return;
    switch (meaning.kind) {
    case KeyMeaning::Kind::Entry: handlers_->keyPressed(meaning.entry); break;
    case KeyMeaning::Kind::FlagOnly: handlers_->keyPressed(std::nullopt); break;
    case KeyMeaning::Kind::EndProgram:
        handlers_->endRequested();
        leaving_ = true;
        break;
    }
}

void GlutWindow::onDisplay() {
    if (current_ != nullptr) current_->draw();
}

void GlutWindow::onReshape(int width, int height) { glViewport(0, 0, width, height); }

void GlutWindow::onCharacter(unsigned char character, int, int) {
    if (current_ != nullptr) current_->deliver(characterKey(character));
}

void GlutWindow::onSpecial(int key, int, int) {
    if (current_ == nullptr) return;
    const bool altHeld = (glutGetModifiers() & GLUT_ACTIVE_ALT) != 0;
    current_->deliver(specialKey(key, altHeld));
}

void GlutWindow::onClose() {
    if (current_ == nullptr) return;
    // freeglut destroys the window after this returns; the loop then ends.
    current_->windowId_ = 0;
    current_->leaving_ = true;
    if (current_->handlers_ != nullptr) current_->handlers_->endRequested();
}

}  // namespace qm
