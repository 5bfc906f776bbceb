/* The page's picture: one textured quad over the whole window, page row 0 at
 * the top, each axis stretched by its own factor. C as well as C++, so that
 * the latency probe times exactly what the window draws. Include it after a
 * GL header, with the page's texture bound and texturing on. */
#pragma once

static inline void drawPageQuad(void) {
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
}
