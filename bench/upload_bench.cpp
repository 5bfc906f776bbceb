// The texture upload of a converted page, under a hidden GLUT window on
// whatever X display the program is given (tools/bench.sh starts an Xvfb).

#include <GL/freeglut.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/benchmarks.h"
#include "bench/x_display.h"

namespace qm::bench {

namespace {

GLuint texture = 0;

void openHiddenContext() {
    static char name[] = "benchmarks";
    char* argv[] = {name, nullptr};
    int argc = 1;
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA);
    glutInitWindowSize(pageWidth, pageHeight);
    glutCreateWindow("benchmarks");
    glutHideWindow();
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pageWidth, pageHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
}

void upload(const std::uint32_t* texels) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, pageWidth, pageHeight, GL_RGBA, GL_UNSIGNED_BYTE, texels);
}

// The texture read back equals what was uploaded: the timed call really stores the page.
bool uploadLands(const std::vector<std::uint32_t>& texels) {
    upload(texels.data());
    std::vector<std::uint32_t> back(texels.size());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
    return glGetError() == GL_NO_ERROR && back == texels;
}

// glFinish in the loop: a driver that queues the copy must not look free.
void uploadPage(benchmark::State& state) {
    std::vector<std::uint32_t> texels(pageSize);
    Page page{};
    for (int i = 0; i < pageSize; ++i) page.pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7);
    convertPage(page, defaultPalette, texels.data());
    if (!uploadLands(texels)) {
        state.SkipWithError("the texture read back differs from the page uploaded");
        return;
    }
    for (auto _ : state) {
        upload(texels.data());
        glFinish();
    }
}

}  // namespace

bool registerUploadBenchmark() {
    // glutInit ends the process when it cannot open the display, so ask first.
    if (!xDisplayReachable()) return false;
    openHiddenContext();
    withMinimum(benchmark::RegisterBenchmark("display/upload", uploadPage));
    return true;
}

}  // namespace qm::bench
