// The window in the browser: a canvas over the whole view, WebGL, and the
// document's keydown events, all on the page's main thread. Lacks what the
// desktop's window has beyond that: the title is the page's, the close button
// the tab's, and a lost WebGL context is not made again.

#include "present/devices/web/canvas_window.h"

#include <GLES2/gl2.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <emscripten/threading.h>

#include "present/devices/process_guard.h"
#include "present/web_keys.h"

namespace qm {

namespace {

constexpr const char* canvasSelector = "#canvas";

// Two triangles over the whole canvas; page row 0 at the top.
constexpr const char* vertexShader = R"(
attribute vec2 corner;
varying vec2 texel;
void main() {
    texel = vec2(corner.x + 1.0, 1.0 - corner.y) * 0.5;
    gl_Position = vec4(corner, 0.0, 1.0);
})";

constexpr const char* fragmentShader = R"(
precision mediump float;
uniform sampler2D page;
varying vec2 texel;
void main() {
    gl_FragColor = texture2D(page, texel);
})";

constexpr float cornerPositions[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};

unsigned compiledShader(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) endOnWindowFailure("WebGL refused the page's shader");
    return shader;
}

}  // namespace

CanvasWindow::CanvasWindow() {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_FALSE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.majorVersion = 1;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(canvasSelector, &attributes);
    if (context <= 0 || emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS)
        endOnWindowFailure("the browser gives no WebGL context");
    createPicture();
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, onKeyDown);
    emscripten_request_animation_frame_loop(onAnimationFrame, this);
}

// The page's thread looks once an animation frame: it needs no wake.
void CanvasWindow::show(const Page& page) { handover_.give(page); }

void CanvasWindow::requestFullScreen() { fullScreenWanted_.store(true, std::memory_order_release); }

void CanvasWindow::connectOnMain(CanvasWindow* window, const CanvasKeyHandlers* handlers) {
    window->handlers_ = handlers;
}

// Run on the main thread, between its events: a key handler never sees the
// handlers change under it, and after disconnect none is running.
void CanvasWindow::connect(const CanvasKeyHandlers& handlers) {
    emscripten_sync_run_in_main_runtime_thread(EM_FUNC_SIG_VII, connectOnMain, this, &handlers);
}

void CanvasWindow::disconnect() {
    emscripten_sync_run_in_main_runtime_thread(EM_FUNC_SIG_VII, connectOnMain, this, nullptr);
}

void CanvasWindow::createPicture() {
    program_ = glCreateProgram();
    glAttachShader(program_, compiledShader(GL_VERTEX_SHADER, vertexShader));
    glAttachShader(program_, compiledShader(GL_FRAGMENT_SHADER, fragmentShader));
    glBindAttribLocation(program_, 0, "corner");
    glLinkProgram(program_);
    GLint linked = GL_FALSE;
    glGetProgramiv(program_, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) endOnWindowFailure("WebGL refused the page's shader program");
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "page"), 0);

    glGenBuffers(1, &corners_);
    glBindBuffer(GL_ARRAY_BUFFER, corners_);
    glBufferData(GL_ARRAY_BUFFER, sizeof cornerPositions, cornerPositions, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);

    // 320 x 200 is no power of two: WebGL 1 takes it with edge clamping and no mipmaps.
    glGenTextures(1, &texture_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pageWidth, pageHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, converter_.texels());

    // WebGL draws the page at its own size and the browser stretches the
    // canvas over the view (image-rendering: pixelated in the page's style):
    // a new page costs a software renderer 64 000 fragments rather than one
    // for every pixel of the view, a million at 1280 x 800, which would keep
    // the frame that shows a key waiting behind them.
    emscripten_set_canvas_element_size(canvasSelector, pageWidth, pageHeight);
    glViewport(0, 0, pageWidth, pageHeight);
}

void CanvasWindow::uploadIfChanged() {
    if (!handover_.take(latest_)) return;
    const std::uint32_t* texels = converter_.convertIfChanged(latest_);
    if (texels == nullptr) return;
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, pageWidth, pageHeight, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    redrawWanted_ = true;
}

void CanvasWindow::draw() {
    // The two triangles cover the whole canvas, so the picture needs no clearing first.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    redrawWanted_ = false;
}

// The browser shows what a frame drew until a later frame draws again, and
// stretches it anew when the view changes size, so a frame with no new page
// draws nothing.
int CanvasWindow::onAnimationFrame(double, void* self) {
    auto* window = static_cast<CanvasWindow*>(self);
    window->uploadIfChanged();
    if (window->redrawWanted_) window->draw();
    return EM_TRUE;
}

int CanvasWindow::onKeyDown(int, const EmscriptenKeyboardEvent* event, void* self) {
    auto* window = static_cast<CanvasWindow*>(self);
    const WebKeyMeaning meaning = webKeyMeaning(
        WebKeyEvent{event->key, event->code, event->ctrlKey != 0, event->altKey != 0, event->metaKey != 0});
    // Escape is the one key that gives the page no right to full screen.
    const bool escape = meaning.hasEntry && meaning.entry == KeyEntry{27, 1};
    if (!window->fullScreenAsked_ && !escape && window->fullScreenWanted_.load(std::memory_order_acquire)) {
        window->fullScreenAsked_ = true;
        EM_ASM({
            var whole = document.documentElement;
            if (whole.requestFullscreen) whole.requestFullscreen().catch(function(){});
        });
    }
    if (window->handlers_ != nullptr) {
        window->handlers_->keyPressed();
        if (meaning.hasEntry) window->handlers_->keyEntry(meaning.entry);
    }
    return meaning.keepFromBrowser ? EM_TRUE : EM_FALSE;
}

}  // namespace qm
