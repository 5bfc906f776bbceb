/* The latency probe in play: starting it, the frame rate and the window
 * thread's time without keys, and the time from a key to the screen. */

#define _GNU_SOURCE
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bench/latency_probe.h"

enum { startX = 100, startY = 100, crossArm = 5, framesPerCountdownStep = 600, maxSteps = 4096 };
/* Play without keys is watched until the countdown has moved this often, a rate between its first and
 * last step, though at most stretchLimit times the seconds asked for: on a busy machine the game can
 * run so slowly that a short watch sees one step or none. */
enum { minimumSteps = 3 };
static const double stretchLimit = 6.0;

/* The cross's upper-left arm end: white exactly when the cross's centre is at (x, startY). */
static int crossAt(Game* game, int x) { return pagePixelWhite(game, x - crossArm, startY - crossArm) == 1; }

/* Whether a wormhole mouth (magenta) shows anywhere in the window. Every level
 * puts the player at the spot where a mouth in the same room stands, and the
 * player then jumps between the two mouths in every frame, each jump with its
 * sound: no play to measure. */
static int wormholeInView(Game* game) {
    /* One pixel short of the window's size: with no window manager the window
     * stands at (1, 1), and X reads back only what lies on the screen. */
    XImage* image = XGetImage(game->x, game->window, 0, 0, (unsigned)game->width - 1, (unsigned)game->height - 1,
                              AllPlanes, ZPixmap);
    if (image == NULL) return 1;
    int found = 0;
    for (int y = 0; y < image->height && !found; y += 2) {
        for (int x = 0; x < image->width && !found; x += 2) found = (XGetPixel(image, x, y) & 0xffffff) == 0xaa00aa;
    }
    XDestroyImage(image);
    return found;
}

int startPlay(Game* game) {
    pressKey(game, "space"); /* ends the title's wait */
    sleepSeconds(0.5);
    pressKey(game, "space"); /* ends the banner pause */
    sleepSeconds(0.5);
    int whole = 1;
    for (int d = -crossArm; d <= crossArm; ++d) {
        whole &= pagePixelWhite(game, startX + d, startY + d) == 1;
        whole &= pagePixelWhite(game, startX + d, startY - d) == 1;
    }
    whole &= pagePixelWhite(game, startX - crossArm + 1, startY - crossArm) == 0;
    if (!whole || wormholeInView(game)) {
        fprintf(stderr, "latency probe: play did not start with the cross alone at (100, 100); run again\n");
        return 0;
    }
    return 1;
}

/* The countdown's number, text row 1, columns 11 to 15, as the window shows it. */
static XImage* countdownImage(Game* game) {
    const int left = 80 * game->width / 320, right = 120 * game->width / 320;
    const int bottom = 8 * game->height / 200;
    return XGetImage(game->x, game->window, left, 0, (unsigned)(right - left), (unsigned)bottom, AllPlanes, ZPixmap);
}

static int sameImage(const XImage* a, const XImage* b) {
    return a->height == b->height && a->bytes_per_line == b->bytes_per_line &&
           memcmp(a->data, b->data, (size_t)(a->bytes_per_line * a->height)) == 0;
}

/* The time left to watch the countdown: the seconds asked for, and longer while it has moved too few
 * times to give a rate, up to a limit. */
static double watchLeft(double seconds, double elapsed, int steps) {
    if (steps >= minimumSteps) return seconds - elapsed;
    return stretchLimit * seconds - elapsed;
}

int measureStillPlay(Game* game, double seconds, PlayFigures* figures) {
    static double steps[maxSteps];
    memset(figures, 0, sizeof *figures);
    forgetChanges(game);
    XImage* shown = countdownImage(game);
    if (shown == NULL) return 0;
    const double cpuBefore = threadCpuSeconds(game->pid, game->pid);
    const double start = nowSeconds();
    int count = 0;
    for (;;) {
        const double left = watchLeft(seconds, nowSeconds() - start, count);
        if (left <= 0) break;
        const double seen = nextChange(game, left);
        if (seen < 0) break;
        XImage* now = countdownImage(game);
        if (now == NULL) break;
        if (sameImage(now, shown)) {
            ++figures->otherChanges;
            XDestroyImage(now);
            continue;
        }
        if (count < maxSteps) steps[count++] = seen;
        XDestroyImage(shown);
        shown = now;
    }
    const double elapsed = nowSeconds() - start;
    figures->seconds = elapsed;
    const double cpuAfter = threadCpuSeconds(game->pid, game->pid);
    figures->windowCpuPercent = cpuBefore < 0 || cpuAfter < 0 ? -1 : 100.0 * (cpuAfter - cpuBefore) / elapsed;
    XDestroyImage(shown);
    figures->countdownSteps = count;
    if (count < 2) {
        fprintf(stderr, "latency probe: the countdown moved %d times in %.0f s\n", count, elapsed);
        return 0;
    }
    figures->framesPerSecond = framesPerCountdownStep * (count - 1) / (steps[count - 1] - steps[0]);
    return 1;
}

int crossInPlay(Game* game) { return crossAt(game, startX) || crossAt(game, startX + 1); }

int measureKeys(Game* game, int keys, double gap, Sample* latency) {
    double* times = calloc((size_t)keys, sizeof *times);
    if (times == NULL) return 0;
    int count = 0;
    double lastPress = nowSeconds();
    forgetChanges(game);
    for (int key = 0; key < keys; ++key) {
        const int right = key % 2 == 0; /* d, then a back: the cross stays by its start */
        const int target = right ? startX + 1 : startX;
        const double wait = gap - (nowSeconds() - lastPress);
        if (wait > 0) sleepSeconds(wait);
        forgetChanges(game);
        lastPress = pressKey(game, right ? "d" : "a");
        for (;;) {
            const double seen = nextChange(game, 1.0);
            if (seen < 0) break; /* missed: counted by its absence */
            /* Other changes (a countdown step) pass until the cross shows at its new place. */
            if (crossAt(game, target) && !crossAt(game, right ? startX : startX + 1)) {
                times[count++] = 1000.0 * (seen - lastPress);
                break;
            }
        }
    }
    summarise(times, count, latency);
    free(times);
    return count > 0;
}
