/* The latency probe's parts: the game's window seen through X, the screen's
 * own cost, and the timings of play. */
#ifndef QM_LATENCY_PROBE_H
#define QM_LATENCY_PROBE_H

#include <X11/Xlib.h>

/* The game's window as the probe watches it. */
typedef struct {
    int pid;
    Display* x;
    Window window;
    int width, height;
    int damageEvent;      /* the XDamage extension's first event code */
    unsigned long damage; /* the Damage object on the window */
} Game;

/* Timings in milliseconds, sorted and summed up. */
typedef struct {
    const char* name;
    int count;
    double p50, p90, max, min;
} Sample;

typedef struct {
    double framesPerSecond;
    int countdownSteps;
    double windowCpuPercent;
    int otherChanges;
    double seconds; /* how long play was watched */
} PlayFigures;

/* ---- Time and /proc ---- */

/* The monotonic clock in seconds. */
double nowSeconds(void);
/* Sleeps that long, resuming after signals. */
void sleepSeconds(double seconds);
/* User and system time the thread has had, from /proc/PID/task/TID/stat; negative when unreadable. */
double threadCpuSeconds(int pid, int tid);
/* Sorts the times and fills p50, p90, max and min. */
void summarise(double* times, int count, Sample* sample);

/* ---- The game's window ---- */

/* Opens $DISPLAY, finds the full-screen window "Untitled", focuses it and watches its changes. */
int openGame(Game* game, int pid);
void closeGame(Game* game);
/* Sends one key press and release through XTest; returns the time just after. */
double pressKey(Game* game, const char* keysym);
/* Waits up to `limit` seconds for the window to change; the time it was seen, or a negative value. */
double nextChange(Game* game, double limit);
/* Forgets the changes reported so far; one made while it runs may still be reported once, after it. */
void forgetChanges(Game* game);
/* The page's pixel at (x, y) read from the window: 1 when white, 0 when black, -1 otherwise. */
int pagePixelWhite(Game* game, int x, int y);

/* ---- The screen's own cost ---- */

/* Times `draws` upload-stretch-swap turns in a window of the game's size, drawn
 * with the window's own quad; fills `sample` and returns 1, or 0 when no
 * window or no change could be had. */
int measureBaseline(Game* game, int draws, Sample* sample);

/* ---- Play ---- */

/* Ends the title's wait and the banner pause; true when the cross stands at its start. */
int startPlay(Game* game);
/* Play without keys, at least `seconds` and longer while the countdown has moved too few times to give a
 * rate: frame rate from the countdown, window's thread time, the seconds watched. */
int measureStillPlay(Game* game, double seconds, PlayFigures* figures);
/* Whether the cross still stands where the key presses move it to and fro. */
int crossInPlay(Game* game);
/* Key presses, d and a in turn: the time from each to the screen that shows it. */
int measureKeys(Game* game, int keys, double gap, Sample* latency);

#endif
