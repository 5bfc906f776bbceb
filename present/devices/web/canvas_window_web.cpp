// The window in the browser: a canvas, WebGL, and the document's keydown and
// touchend events, all on the page's main thread. Lacks what the desktop's
// window has beyond that: the title is the page's, and the close button the
// tab's. A lost WebGL context is kept and its picture built again once the
// browser restores it, since a browser may take a page's context at any time
// (a GPU reset, too many contexts, a phone's app switch).

#include "present/devices/web/canvas_window.h"

#include <GLES2/gl2.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <emscripten/html5_webgl.h>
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

// 0 when WebGL refused it.
unsigned compiledShader(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    return compiled == GL_TRUE ? shader : 0;
}

// Once the program has ended (its exit, or an abort) nothing is left to show,
// and an animation frame loop left running would keep the tab busy for ever.
bool programEnded() {
    return EM_ASM_INT({ return (typeof runtimeExited != "undefined" && runtimeExited) || ABORT ? 1 : 0; }) != 0;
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
    context_ = emscripten_webgl_create_context(canvasSelector, &attributes);
    if (context_ <= 0 || emscripten_webgl_make_context_current(context_) != EMSCRIPTEN_RESULT_SUCCESS)
        endOnWindowFailure("the browser gives no WebGL context");
    if (!createPicture()) endOnWindowFailure("WebGL refused the page's shader program");
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, onKeyDown);
    emscripten_set_touchend_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, onTouchEnd);
    emscripten_set_webglcontextlost_callback(canvasSelector, this, EM_FALSE, onContextLost);
    emscripten_set_webglcontextrestored_callback(canvasSelector, this, EM_FALSE, onContextRestored);
    emscripten_request_animation_frame_loop(onAnimationFrame, this);
}

// The page's thread looks once an animation frame: it needs no wake.
void CanvasWindow::show(const Page& page) { handover_.give(page); }

void CanvasWindow::requestFullScreen() { fullScreenWanted_.store(true, std::memory_order_release); }

void CanvasWindow::connectOnMain(CanvasWindow* window, const KeyHandlers* handlers) { window->handlers_ = handlers; }

// Run on the main thread, between its events: a key handler never sees the
// handlers change under it, and after disconnect none is running.
void CanvasWindow::connect(const KeyHandlers& handlers) {
    emscripten_sync_run_in_main_runtime_thread(EM_FUNC_SIG_VII, connectOnMain, this, &handlers);
}

void CanvasWindow::disconnect() {
    emscripten_sync_run_in_main_runtime_thread(EM_FUNC_SIG_VII, connectOnMain, this, nullptr);
}

// Builds the shader program, the corners' buffer and the page's texture, which
// holds the latest page converted; false when WebGL refused the program.
bool CanvasWindow::createPicture() {
    const unsigned vertex = compiledShader(GL_VERTEX_SHADER, vertexShader);
    const unsigned fragment = compiledShader(GL_FRAGMENT_SHADER, fragmentShader);
    if (vertex == 0 || fragment == 0) return false;
    program_ = glCreateProgram();
    glAttachShader(program_, vertex);
    glAttachShader(program_, fragment);
    glBindAttribLocation(program_, 0, "corner");
    glLinkProgram(program_);
    GLint linked = GL_FALSE;
    glGetProgramiv(program_, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) return false;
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
    redrawWanted_ = true;
    return true;
}

// While the context is lost the page is still taken and converted, so that
// the texture made at the restore holds the latest.
void CanvasWindow::uploadIfChanged() {
    if (!handover_.take(latest_)) return;
    const std::uint32_t* texels = converter_.convertIfChanged(latest_);
    if (texels == nullptr || contextLost_) return;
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
    if (programEnded()) return EM_FALSE;
    window->uploadIfChanged();
    if (window->redrawWanted_ && !window->contextLost_) window->draw();
    return EM_TRUE;
}

// Kept from the browser (preventDefault), so that the browser may restore the context.
int CanvasWindow::onContextLost(int, const void*, void* self) {
    static_cast<CanvasWindow*>(self)->contextLost_ = true;
    return EM_TRUE;
}

// The restored context has none of the old shader, buffer and texture. A
// context lost again while they are made refuses them: the next restore
// builds them again.
int CanvasWindow::onContextRestored(int, const void*, void* self) {
    auto* window = static_cast<CanvasWindow*>(self);
    if (window->createPicture()) {
        window->contextLost_ = false;
    } else if (!emscripten_is_webgl_context_lost(window->context_)) {
        endOnWindowFailure("WebGL refused the page's shader program");
    }
    return EM_TRUE;
}

// A key the page makes itself, or a touch still down, carries no activation,
// and the browser would refuse: the request then waits for an input that does.
// Where the browser cannot tell (no navigator.userActivation) it is asked.
void CanvasWindow::askFullScreenWithinActivation() {
    if (fullScreenAsked_ || !fullScreenWanted_.load(std::memory_order_acquire)) return;
    const int asked = EM_ASM_INT({
        var activation = navigator.userActivation;
        if (activation && !activation.isActive) return 0;
        var whole = document.documentElement;
        var request = whole.requestFullscreen || whole.webkitRequestFullscreen;
        if (request) Promise.resolve(request.call(whole)).catch(function(){});
        return 1;
    });
    fullScreenAsked_ = asked != 0;
}

int CanvasWindow::onTouchEnd(int, const EmscriptenTouchEvent*, void* self) {
    static_cast<CanvasWindow*>(self)->askFullScreenWithinActivation();
    return EM_FALSE;
}

int CanvasWindow::onKeyDown(int, const EmscriptenKeyboardEvent* event, void* self) {
    auto* window = static_cast<CanvasWindow*>(self);
    const WebKeyMeaning meaning = webKeyMeaning(
        WebKeyEvent{event->key, event->code, event->ctrlKey != 0, event->altKey != 0, event->metaKey != 0});
    // Escape is the one key that gives the page no right to full screen.
    const bool escape = meaning.hasEntry && meaning.entry == KeyEntry{27, 1};
    if (!escape) window->askFullScreenWithinActivation();
    if (window->handlers_ != nullptr) {
        window->handlers_->keyPressed();
        if (meaning.hasEntry) window->handlers_->keyEntry(meaning.entry);
    }
    return meaning.keepFromBrowser ? EM_TRUE : EM_FALSE;
}

}  // namespace qm
