/* The latency probe's view of the game: its window found by name, its changes
 * through XDamage, keys through XTest, pixels read back, and the clock and
 * /proc figures beside them. */

#define _GNU_SOURCE
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "bench/latency_probe.h"

/* Only differences between two readings mean anything; setting the wall clock does not disturb
   them. */
double nowSeconds(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

void sleepSeconds(double seconds) {
    /* Splits whole seconds from the rest: 2.5 becomes 2 s and 500000000 ns. A negative time makes
       nanosleep fail with an error other than EINTR, so the loop ends without sleeping. */
    struct timespec wanted = {(time_t)seconds, (long)((seconds - (double)(time_t)seconds) * 1e9)};
    struct timespec remaining;
    while (nanosleep(&wanted, &remaining) != 0 && errno == EINTR) wanted = remaining;
}

double threadCpuSeconds(int pid, int tid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/task/%d/stat", pid, tid);
    FILE* file = fopen(path, "r");
    if (file == NULL) return -1;
    char line[1024];
    /* One byte is held back for the terminator. A failed read gives length 0, an empty line
       without a parenthesis, and so the result -1. */
    const size_t length = fread(line, 1, sizeof line - 1, file);
    fclose(file);
    line[length] = '\0';
    /* The name in parentheses may hold spaces: count the fields after its closing one. */
    const char* field = strrchr(line, ')');
    unsigned long utime = 0, stime = 0;
    /* Two characters past the parenthesis stands the state letter, field 3. It and the next ten
       fields are skipped, which leaves utime and stime, fields 14 and 15; skipped fields do not
       count towards sscanf's result of 2. */
    if (field == NULL ||
        sscanf(field + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2) {
        return -1;
    }
    /* Both figures are clock ticks: at 100 ticks per second, 250 ticks are 2.5 s. */
    return (double)(utime + stime) / (double)sysconf(_SC_CLK_TCK);
}

static int byTime(const void* a, const void* b) {
    /* Compares instead of subtracting, since a difference such as 0.4 would be cut to 0 in the int
       result and pass for equal. */
    const double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

/* Reorders the caller's array in place and leaves the sample's name to the caller. A count of 0
   gives zeros, not an index before the array. */
void summarise(double* times, int count, Sample* sample) {
    sample->count = count;
    if (count == 0) {
        sample->p50 = sample->p90 = sample->max = sample->min = 0;
        return;
    }
    qsort(times, (size_t)count, sizeof *times, byTime);
    /* For an even count this is the lower of the two middle times: of 10, index 4. */
    sample->p50 = times[(count - 1) / 2];
    /* Takes nine tenths of the count, rounded up, as the rank: 10 times give index 8, 11 give
       index 9, and a single time gives index 0. */
    sample->p90 = times[(count * 9 + 9) / 10 - 1];
    sample->max = times[count - 1];
    sample->min = times[0];
}

/* ---- Finding the window ---- */

static Window findByName(Display* x, Window parent, const char* name, int depth) {
    Window root, up, *children = NULL;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(x, parent, &root, &up, &children, &count)) return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        char* title = NULL;
        if (XFetchName(x, children[i], &title) && title != NULL) {
            if (strcmp(title, name) == 0) found = children[i];
            XFree(title);
        }
        /* A window's own title is tried before its children's. Called from the root with depth 1,
           the search reaches grandchildren, where a window manager's frame puts the game's window. */
        if (found == 0 && depth > 0) found = findByName(x, children[i], name, depth - 1);
    }
    if (children != NULL) XFree(children);
    return found;
}

/* Windows may vanish while they are looked at, the last game's among them: such a look just finds nothing. */
static int ignoreXError(Display* x, XErrorEvent* error) {
    (void)x;
    (void)error;
    /* Xlib's default handler would end the process here; returning lets the failed call report its
       failure to the caller. */
    return 0;
}

static int waitForFullScreen(Game* game, double limit) {
    const double start = nowSeconds();
    const int screenWidth = DisplayWidth(game->x, DefaultScreen(game->x));
    const int screenHeight = DisplayHeight(game->x, DefaultScreen(game->x));
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    int found = 0;
    while (!found && nowSeconds() - start < limit) {
        /* Searches only while no window is held. One that is found but not yet visible at full
           size is kept and looked at again after the pause. */
        if (game->window == 0) game->window = findByName(game->x, DefaultRootWindow(game->x), "Untitled", 1);
        XWindowAttributes attributes;
        if (game->window != 0 && !XGetWindowAttributes(game->x, game->window, &attributes)) {
            game->window = 0; /* gone meanwhile */
        } else if (game->window != 0 && attributes.map_state == IsViewable && attributes.width == screenWidth &&
                   attributes.height == screenHeight) {
            game->width = attributes.width;
            game->height = attributes.height;
            found = 1;
        } else {
            sleepSeconds(0.05);
        }
    }
    /* Brings in the errors of requests already sent while they are still ignored; after the next
       line they would reach the previous handler. */
    XSync(game->x, False);
    XSetErrorHandler(previous);
    if (found) return 1;
    fprintf(stderr, "latency probe: no full-screen window \"Untitled\" within %.0f s\n", limit);
    return 0;
}

int openGame(Game* game, int pid) {
    /* Zero has a meaning in two fields: no window found yet, and no Damage object for closeGame to
       destroy. */
    memset(game, 0, sizeof *game);
    game->pid = pid;
    game->x = XOpenDisplay(NULL);
    if (game->x == NULL) {
        fprintf(stderr, "latency probe: cannot open the X display\n");
        return 0;
    }
    int error = 0, major = 0, minor = 0, ignored = 0;
    if (!XDamageQueryExtension(game->x, &game->damageEvent, &error) ||
        !XTestQueryExtension(game->x, &ignored, &ignored, &major, &minor)) {
        fprintf(stderr, "latency probe: the X server lacks XDamage or XTest\n");
        return 0;
    }
    /* Wine takes its time to start a game on a busy machine; the window ends the wait whenever it comes. */
    if (!waitForFullScreen(game, 60.0)) return 0;
    /* This level reports once when the damage stops being empty, then stays silent until it is
       subtracted. nextChange and forgetChanges therefore both empty it. */
    game->damage = XDamageCreate(game->x, game->window, XDamageReportNonEmpty);
    /* XTest keys go to whichever window has the focus, so pressKey depends on this. */
    XSetInputFocus(game->x, game->window, RevertToParent, CurrentTime);
    XSync(game->x, False);
    sleepSeconds(0.5); /* the title's first showing */
    return 1;
}

void closeGame(Game* game) {
    if (game->damage != 0) XDamageDestroy(game->x, game->damage);
    XCloseDisplay(game->x);
}

/* ---- Keys and changes ---- */

double pressKey(Game* game, const char* keysym) {
    const KeyCode code = XKeysymToKeycode(game->x, XStringToKeysym(keysym));
    XTestFakeKeyEvent(game->x, code, True, CurrentTime);
    XTestFakeKeyEvent(game->x, code, False, CurrentTime);
    XFlush(game->x);
    /* Read after the flush, so the time marks when the keys were sent, not when the server or the
       game handled them. */
    return nowSeconds();
}

/* Reports already queued count as changes too, so callers that time something call forgetChanges
   first. Events of other types are dropped on the way. */
double nextChange(Game* game, double limit) {
    const double start = nowSeconds();
    for (;;) {
        while (XPending(game->x) > 0) {
            XEvent event;
            XNextEvent(game->x, &event);
            if (event.type == game->damageEvent + XDamageNotify) {
                /* Taken before the requests below, so their cost stays out of the measured time. */
                const double seen = nowSeconds();
                XDamageSubtract(game->x, game->damage, None, None);
                XFlush(game->x);
                return seen;
            }
        }
        const double left = limit - (nowSeconds() - start);
        if (left <= 0) return -1;
        struct pollfd watched = {ConnectionNumber(game->x), POLLIN, 0};
        /* Rounded up to at least 1 ms: with 0.0004 s left, a timeout of 0 would make the loop
           spin. The outer loop checks the queue and the limit again, whatever ended the poll. */
        poll(&watched, 1, (int)(left * 1000) + 1);
    }
}

void forgetChanges(Game* game) {
    /* The round trip brings every report the server has made so far into the queue, where the loop
       can drop it. */
    XSync(game->x, False);
    while (XPending(game->x) > 0) {
        XEvent event;
        XNextEvent(game->x, &event);
    }
    /* Emptied only after the reports are dropped: the window reports damage
     * only when it stops being empty, so a report dropped after the emptying
     * would leave damage behind that is never reported again. */
    XDamageSubtract(game->x, game->damage, None, None);
    XFlush(game->x);
}

int pagePixelWhite(Game* game, int x, int y) {
    /* Aims at the middle of the stretched page pixel, clear of its edges. At a width of 1920, x =
       100 gives 201 * 1920 / 640 = 603, inside the columns 600 to 605 that this pixel covers. */
    const int windowX = (2 * x + 1) * game->width / 640;
    const int windowY = (2 * y + 1) * game->height / 400;
    XImage* image = XGetImage(game->x, game->window, windowX, windowY, 1, 1, AllPlanes, ZPixmap);
    if (image == NULL) return -1;
    /* Keeps the 24 colour bits; the byte above them may hold padding or alpha. */
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
    XDestroyImage(image);
    return pixel == 0xffffff ? 1 : pixel == 0 ? 0 : -1;
}
