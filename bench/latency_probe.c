/* Key to screen, measured from outside the game as a player meets it, beside
 * the baselines it is judged against, all in one run on one X display.
 *
 *   latency_probe PID [KEYS]
 *
 * PID is a running game that shows its title in a full-screen window on
 * $DISPLAY. In order, the probe measures:
 *   1. the game's window's thread at the title, 10 s, from
 *      /proc/PID/task/PID/stat;
 *   2. with the game in play (two key presses end the title and the pause):
 *      the screen's own cost, one upload of a 320 x 200 page, its stretch over
 *      a window of the game's size and the swap, until the X server reports
 *      the window changed (XDamage), drawn with the window's own quad. The game
 *      plays on meanwhile, under the probe's window, so that the baseline
 *      meets the same competition for the processor as the key presses;
 *   3. play with no keys: the game's frame rate from the countdown, which
 *      drops by one every 600 frames, and its window's thread's processor time,
 *      beside a bare frame loop in the probe itself (one 64 000-byte page copy
 *      and 1000 sched_yield() per frame, 3 s) run just before and just after
 *      while the game is stopped;
 *   4. KEYS presses (60 by default) of d and a in turn, 120 ms apart, sent
 *      with XTest: the time from each press to the first change of the window
 *      that shows the cross moved.
 * Exit status 0 when it measured; 3 when play did not start with the cross
 * alone at its place (a wormhole mouth in the first room) or the sun came into
 * the room during the run: run again; 2 otherwise.
 */

#define _GNU_SOURCE
#include "bench/latency_probe.h"

#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { pageBytes = 320 * 200, yieldsPerFrame = 1000 };

static const double stillSeconds = 10.0;
static const double bareSeconds = 3.0;
static const double keyGapSeconds = 0.120;
static const int baselineDraws = 60;
/* Where a yield costs 0.17 us, a frame of 1000 is short enough that the game's
 * own work beside the yields (each pollKey's look at the key ring, the frame's
 * drawing) is 5 % of it: poll/window and frame/normal in the benchmarks came to
 * 180 us against 170 us for the bare loop, about 95 % with no display at all,
 * and runs of this probe spread by 3 % either way on a shared machine. The
 * goal leaves room for those two, not for the display. */
static const double minimumShareOfBare = 0.90;
/* More changes than this in 10 s of play without keys is the sun chasing the
 * player (a redraw every 10 ms or so), not the countdown or the read-out. */
static const int sunChaseChanges = 100;

/* ---- The bare frame loop ---- */

static volatile unsigned char copySeen; /* a byte of each copy is read, so the copy is made */

static double bareFramesPerSecond(double seconds) {
    static unsigned char page[pageBytes];
    static unsigned char copy[pageBytes];
    const double start = nowSeconds();
    long frames = 0;
    while (nowSeconds() - start < seconds) {
        page[frames % pageBytes] = (unsigned char)frames;
        memcpy(copy, page, sizeof page);
        copySeen = copy[frames % pageBytes];
        for (int i = 0; i < yieldsPerFrame; ++i) sched_yield();
        ++frames;
    }
    return (double)frames / (nowSeconds() - start);
}

/* The bare loop while the game is stopped (SIGSTOP), so that nothing of it competes. */
static double bareFramesPerSecondBeside(const Game* game, double seconds) {
    kill(game->pid, SIGSTOP);
    sleepSeconds(0.1);
    const double rate = bareFramesPerSecond(seconds);
    kill(game->pid, SIGCONT);
    return rate;
}

/* ---- Steps of the run ---- */

/* The window's thread's share of one core over that long; negative when /proc cannot tell. */
static double threadCpuPercent(const Game* game, double seconds) {
    const double cpuBefore = threadCpuSeconds(game->pid, game->pid);
    const double start = nowSeconds();
    sleepSeconds(seconds);
    const double cpuAfter = threadCpuSeconds(game->pid, game->pid);
    if (cpuBefore < 0 || cpuAfter < 0) return -1;
    return 100.0 * (cpuAfter - cpuBefore) / (nowSeconds() - start);
}

static int report(const char* what, int met) {
    printf("  goal %s: %s\n", what, met ? "met" : "MISSED");
    return met;
}

/* A run that could not finish: 3 when the cross has left the start (the sun
 * took the player, or a wormhole mouth carried it off), so that the caller
 * starts the game again; 2 for anything else. */
static int unfinishedRun(Game* game) {
    if (crossInPlay(game)) return 2;
    fprintf(stderr, "latency probe: the cross is gone (the sun took the player?); run again\n");
    return 3;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s PID [KEYS]\n", argv[0]);
        return 2;
    }
    const int keys = argc > 2 ? atoi(argv[2]) : 60;
    Game game;
    if (!openGame(&game, atoi(argv[1]))) return 2;
    setvbuf(stdout, NULL, _IOLBF, 0);
    printf("latency probe on %s: game %d, window 0x%lx, %d x %d\n", DisplayString(game.x), game.pid, game.window,
           game.width, game.height);

    const double titleCpu = threadCpuPercent(&game, stillSeconds);
    printf("window's thread at the title, %.0f s: %.2f %% of one core\n", stillSeconds, titleCpu);

    if (!startPlay(&game)) return 3;
    Sample screenFloor;
    if (!measureBaseline(&game, baselineDraws, &screenFloor)) return 2;
    printf(
        "upload, stretch and swap of one page, to the window's change (%d draws): p50 %5.2f ms  p90 %5.2f ms  "
        "max %5.2f ms\n",
        baselineDraws, screenFloor.p50, screenFloor.p90, screenFloor.max);

    /* The bare loop runs just before and just after, with the game stopped, so
     * that a change of load during the run falls on both sides alike. */
    const double bareBefore = bareFramesPerSecondBeside(&game, bareSeconds);
    PlayFigures still;
    if (!measureStillPlay(&game, stillSeconds, &still)) return unfinishedRun(&game);
    if (still.otherChanges > sunChaseChanges) {
        fprintf(stderr, "latency probe: the window changed %d times beside the countdown: the sun came; run again\n",
                still.otherChanges);
        return 3;
    }
    const double bareAfter = bareFramesPerSecondBeside(&game, bareSeconds);
    const double bare = (bareBefore + bareAfter) / 2;
    printf(
        "bare frame loop (a page copy and %d sched_yield per frame), game stopped: %.0f frames/s before, "
        "%.0f after\n",
        yieldsPerFrame, bareBefore, bareAfter);
    printf(
        "play without keys, %.0f s: %.0f frames/s (%d countdown steps; %.1f %% of the bare loop), window's thread "
        "%.2f %% of one core, %d other changes of the window\n",
        stillSeconds, still.framesPerSecond, still.countdownSteps, 100 * still.framesPerSecond / bare,
        still.windowCpuPercent, still.otherChanges);

    Sample latency;
    /* No key showed at all: most often the sun took the player meanwhile. */
    if (!measureKeys(&game, keys, keyGapSeconds, &latency)) return unfinishedRun(&game);
    printf("key to screen in play (%d keys, %d missed): p50 %.2f ms  p90 %.2f ms  max %.2f ms  min %.2f ms\n",
           latency.count, keys - latency.count, latency.p50, latency.p90, latency.max, latency.min);

    if (latency.count < keys * 9 / 10) {
        const int status = unfinishedRun(&game);
        if (status == 2) fprintf(stderr, "latency probe: more than a tenth of the keys never showed\n");
        return status;
    }

    const double baseline = screenFloor.p50;
    /* The redraw's own spread shows in the key's p90 too: beside the goal, p90 against p90. */
    printf("key minus baseline: p50 %+.2f ms, p90 %+.2f ms (against the baseline's p90: %+.2f ms)\n",
           latency.p50 - baseline, latency.p90 - baseline, latency.p90 - screenFloor.p90);
    printf("goals against the baselines of this run:\n");
    int met = report("key p50 <= baseline + 2 ms", latency.p50 <= baseline + 2.0);
    met &= report("key p90 <= baseline + 3 ms", latency.p90 <= baseline + 3.0);
    met &= report("frame rate >= 90 % of the bare loop", still.framesPerSecond >= minimumShareOfBare * bare);
    met &= report("window's thread < 2 % of a core at the title", titleCpu >= 0 && titleCpu < 2.0);
    met &= report("window's thread < 2 % of a core in play without keys",
                  still.windowCpuPercent >= 0 && still.windowCpuPercent < 2.0);
    printf("%s\n", met ? "every probe goal met" : "a probe goal was missed");
    closeGame(&game);
    return 0;
}
