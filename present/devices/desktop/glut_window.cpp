#include "present/devices/desktop/glut_window.h"

#include <GL/glew.h>  // first: it refuses to follow gl.h, which freeglut.h brings
#include <GL/freeglut.h>

#include <cstdint>

#include "present/devices/desktop/key_event_hook.h"
#include "present/devices/desktop/page_quad.h"
#include "present/devices/desktop/window_wait.h"

namespace qm {

namespace {

constexpr int windowWidth = 640;
constexpr int windowHeight = 400;

}  // namespace

GlutWindow* GlutWindow::current_ = nullptr;

GlutWindow::GlutWindow(const char* programName) : programName_(programName != nullptr ? programName : "quellmarch") {
    char* argv[] = {programName_.data(), nullptr};
    int argc = 1;
    glutInit(&argc, argv);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE);
    glutInitWindowSize(windowWidth, windowHeight);
    windowId_ = glutCreateWindow("Untitled");
    // The drawing below uses only OpenGL 1.1, which the system's GL library
    // exports itself; GLEW is initialised so that any later entry point (a
    // pixel buffer for the upload, say) is loaded the same way on Linux and
    // on Windows, where opengl32.dll exports nothing past 1.1. Its result is
    // not needed for 1.1, so a failure here is not fatal.
    glewInit();
    wait_ = std::make_unique<WindowWait>();
    keyHook_ = std::make_unique<KeyEventHook>([this] { pressed(); });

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
    if (handover_.give(page)) wait_->wake();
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
// is driven here instead: glutMainLoopEvent handles whatever window events are
// queued, and one wait covers FreeGLUT's connection, the other threads' wake-ups
// and the redraw pace. A key reaches the game, and a new page the screen, as
// soon as they arrive, and with nothing to do the thread sleeps.
void GlutWindow::runEventLoop(const KeyHandlers& handlers) {
    handlers_ = &handlers;
    leaving_ = false;
    while (!leaving_) {
        carryOutRequests();
        if (leaving_) break;
        glutMainLoopEvent();  // key callbacks, the redraw, full-screen work, the close request
        if (leaving_) break;
        wait_->wait(sleep_.limit(RedrawPace::Clock::now()));
    }
    handlers_ = nullptr;
}

void GlutWindow::close() {
    if (glutGet(GLUT_INIT_STATE) == 0) return;
    keyHook_.reset();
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
    if (sleep_.takePageIfDue(RedrawPace::Clock::now(), latest_)) uploadIfChanged();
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
    drawPageQuad();
    glutSwapBuffers();
    // Paced from the end of a redraw: a slow renderer redraws less often, never more.
    pace_.redrawn(RedrawPace::Clock::now());
}

void GlutWindow::pressed() {
    if (handlers_ != nullptr) handlers_->keyPressed();
}

void GlutWindow::deliver(const KeyMeaning& meaning) {
    if (handlers_ == nullptr) return;
    switch (meaning.kind) {
    case KeyMeaning::Kind::Entry: handlers_->keyEntry(meaning.entry); break;
    case KeyMeaning::Kind::NoEntry: break;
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
