/* The screen's own cost, the floor of key to screen: one 320 x 200 page
 * uploaded to a texture, stretched over a window the size of the game's by the
 * window's own quad and swapped, timed until the X server reports the window
 * changed. */

#define _GNU_SOURCE
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <X11/extensions/Xdamage.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bench/latency_probe.h"
#include "present/devices/desktop/page_quad.h"

/* Times a draw by opening a window of its own over the game's, changing its picture turn after
   turn and waiting for the damage report each change brings. The context made current on opening
   stays current until closing, so opening, drawing and closing belong on one thread. Waiting goes
   through the probe's shared change functions, given a copy of the game's record that names this
   window instead. */
enum { pageWidth = 320, pageHeight = 200 };

typedef struct {
    Window window;
    GLXContext context;
    GLuint texture;
    Damage damage;
} BaselineWindow;

static int openBaselineWindow(Game* game, BaselineWindow* screen) {
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, None};
    XVisualInfo* visual = glXChooseVisual(game->x, DefaultScreen(game->x), attributes);
    if (visual == NULL) return 0;
    XSetWindowAttributes set;
    memset(&set, 0, sizeof set);
    set.colormap = XCreateColormap(game->x, DefaultRootWindow(game->x), visual->visual, AllocNone);
    set.override_redirect = True; /* placed over the game's window exactly, with or without a window manager */
    set.event_mask = ExposureMask;
    screen->window =
        XCreateWindow(game->x, DefaultRootWindow(game->x), 0, 0, (unsigned)game->width, (unsigned)game->height, 0,
                      visual->depth, InputOutput, visual->visual, CWColormap | CWOverrideRedirect | CWEventMask, &set);
    screen->context = glXCreateContext(game->x, visual, NULL, True);
    XFree(visual);
    XMapRaised(game->x, screen->window);
    glXMakeCurrent(game->x, screen->window, screen->context);
    /* Reports only when the damage region goes from empty to non-empty, so a later change brings
       no event until the region has been emptied. */
    screen->damage = XDamageCreate(game->x, screen->window, XDamageReportNonEmpty);
    XSync(game->x, False);

    glViewport(0, 0, game->width, game->height);
    glGenTextures(1, &screen->texture);
    glBindTexture(GL_TEXTURE_2D, screen->texture);
    /* The default minifying filter expects mipmaps; with the single level made here the texture
       would be incomplete and not drawn. */
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    /* Null reserves the storage only; each timed turn then replaces the texels without allocating
       again. */
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pageWidth, pageHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, NULL);
    glEnable(GL_TEXTURE_2D);
    return glGetError() == GL_NO_ERROR;
}

static void closeBaselineWindow(Game* game, BaselineWindow* screen) {
    XDamageDestroy(game->x, screen->damage);
    /* The context is released first, because destroying a current context is put off until it is
       no longer current. */
    glXMakeCurrent(game->x, None, NULL);
    glXDestroyContext(game->x, screen->context);
    XDestroyWindow(game->x, screen->window);
    XSync(game->x, False);
}

/* A change of the baseline's own window, seen the way the game's is. */
static double baselineChange(Game* game, BaselineWindow* screen) {
    /* A shallow copy: the game's own record keeps its window and damage. */
    Game view = *game;
    view.window = screen->window;
    view.damage = screen->damage;
    return nextChange(&view, 1.0);
}

static void forgetBaselineChanges(Game* game, BaselineWindow* screen) {
    Game view = *game;
    view.window = screen->window;
    view.damage = screen->damage;
    forgetChanges(&view);
}

int measureBaseline(Game* game, int draws, Sample* sample) {
    BaselineWindow screen;
    if (!openBaselineWindow(game, &screen)) {
        fprintf(stderr, "latency probe: no OpenGL window for the baseline\n");
        return 0;
    }
    /* Static, since the two pages take 512 000 bytes, much for a stack. */
    static unsigned texels[2][pageWidth * pageHeight];
    for (int i = 0; i < pageWidth * pageHeight; ++i) {
        texels[0][i] = 0xff000000u | (unsigned)(i * 2654435761u >> 8);
        /* Flips every colour bit and keeps alpha full, so consecutive turns differ at every pixel:
           texel 1 is 0xff9e3779 in one page and 0xff61c886 in the other. */
        texels[1][i] = ~texels[0][i] | 0xff000000u;
    }
    double* times = calloc((size_t)draws, sizeof *times);
    int count = 0;
    for (int turn = 0; turn < draws && times != NULL; ++turn) {
        sleepSeconds(0.02); /* a still screen, as before a key */
        forgetBaselineChanges(game, &screen);
        /* The clock starts before the upload, so upload, draw and swap all count. */
        const double start = nowSeconds();
        glBindTexture(GL_TEXTURE_2D, screen.texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, pageWidth, pageHeight, GL_RGBA, GL_UNSIGNED_BYTE, texels[turn % 2]);
        drawPageQuad();
        glXSwapBuffers(game->x, screen.window);
        XFlush(game->x);
        const double seen = baselineChange(game, &screen);
        /* A turn without a report takes no slot, so count may end below draws; 0.004 s is stored
           as 4.0 ms. */
        if (seen > 0) times[count++] = 1000.0 * (seen - start);
    }
    /* With no times the sample is left untouched and 0 is returned, after the same clean-up. */
    const int measured = times != NULL && count > 0;
    if (measured) {
        summarise(times, count, sample);
        sample->name = "the window's quad";
    }
    free(times);
    closeBaselineWindow(game, &screen);
    return measured;
}
