/* Key to screen, measured from outside the game as a player meets it, beside
 * the baselines it is judged against, all in one run on one X display.
 *
 *   latency_probe [-t TITLE_S] [-s STILL_S] [-b BARE_S] [-B COMMAND] PID [KEYS]
 *
 * PID is a running game that shows its title in a full-screen window on
 * $DISPLAY. In order, the probe measures:
 *   1. the game's window's thread at the title, 10 s (-t; 0 leaves it out),
 *      from /proc/PID/task/PID/stat;
 *   2. with the game in play (two key presses end the title and the pause):
 *      the screen's own cost, one upload of a 320 x 200 page, its stretch over
 *      a window of the game's size and the swap, until the X server reports
 *      the window changed (XDamage), drawn with the window's own quad. The game
 *      plays on meanwhile, under the probe's window, so that the baseline
 *      meets the same competition for the processor as the key presses;
 *   3. play with no keys, 10 s (-s; longer, up to six times that, until the
 *      countdown has moved three times): the game's frame rate from the
 *      countdown, which drops by one every 600 frames, and its window's thread's
 *      processor time, beside a bare frame loop run just before and just after
 *      for 3 s each (-b) while the game is stopped: the probe's own (one
 *      64 000-byte page copy and 1000 sched_yield() per frame), or COMMAND
 *      (-B, run by the shell with the seconds appended), which prints
 *      "bare frame loop: N frames/s", as the Windows one under Wine does;
 *   4. KEYS presses (60 by default) of d and a in turn, 120 ms apart, sent
 *      with XTest: the time from each press to the first change of the window
 *      that shows the cross moved.
 * The first line names LP_NUM_THREADS as the probe found it: llvmpipe's
 * rasterizer threads share the cores with the game, so figures are compared
 * only between runs with the same setting.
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

static const double keyGapSeconds = 0.120;
static const int baselineDraws = 60;
/* Where a yield costs 0.17 us, a frame of 1000 is short enough that the game's
 * own work beside the yields (each pollKey's look at the key ring, the frame's
 * drawing) is 5 % of it: poll/window and frame/normal in the benchmarks came to
 * 180 us against 170 us for the bare loop, about 95 % with no display at all,
 * and runs of this probe spread by 3 % either way on a shared machine. The
 * goal leaves room for those two, not for the display. */
static const double minimumShareOfBare = 0.90;
/* More changes than this per second of play without keys is the sun chasing
 * the player (a redraw every 10 ms or so), not the countdown or the read-out. */
static const double sunChaseChangesPerSecond = 10.0;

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

/* The frame rate COMMAND prints when run for that long; negative when it prints none or fails. */
static double commandFramesPerSecond(const char* command, double seconds) {
    char line[4096];
    snprintf(line, sizeof line, "%s %g", command, seconds);
    FILE* output = popen(line, "r");
    if (output == NULL) return -1;
    double rate = -1;
    while (fgets(line, sizeof line, output) != NULL) sscanf(line, "bare frame loop: %lf frames/s", &rate);
    const int status = pclose(output);
    if (status != 0) {
        fprintf(stderr, "latency probe: the bare loop \"%s\" ended with status %d\n", command, status);
        return -1;
    }
    return rate;
}

typedef struct {
    double titleSeconds, stillSeconds, bareSeconds;
    const char* bareCommand; /* NULL: the probe's own loop */
    int keys;
} Settings;

/* The bare loop while the game is stopped (SIGSTOP), so that nothing of it competes. */
static double bareFramesPerSecondBeside(const Game* game, const Settings* settings) {
    kill(game->pid, SIGSTOP);
    sleepSeconds(0.1);
    const double rate = settings->bareCommand != NULL
                            ? commandFramesPerSecond(settings->bareCommand, settings->bareSeconds)
                            : bareFramesPerSecond(settings->bareSeconds);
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

/* The settings from the command line; 0 after printing the usage when they make no sense. */
static int readSettings(int argc, char** argv, Settings* settings, int* pid) {
    *settings = (Settings){.titleSeconds = 10, .stillSeconds = 10, .bareSeconds = 3, .bareCommand = NULL, .keys = 60};
    int option;
    while ((option = getopt(argc, argv, "+t:s:b:B:")) != -1) {
        switch (option) {
        case 't': settings->titleSeconds = atof(optarg); break;
        case 's': settings->stillSeconds = atof(optarg); break;
        case 'b': settings->bareSeconds = atof(optarg); break;
        case 'B': settings->bareCommand = optarg; break;
        default: optind = argc + 1;
        }
    }
    if (optind >= argc || optind + 2 < argc || settings->titleSeconds < 0 || settings->stillSeconds <= 0 ||
        settings->bareSeconds <= 0) {
        fprintf(stderr, "usage: %s [-t TITLE_S] [-s STILL_S] [-b BARE_S] [-B COMMAND] PID [KEYS]\n", argv[0]);
        return 0;
    }
    *pid = atoi(argv[optind]);
    if (optind + 1 < argc) settings->keys = atoi(argv[optind + 1]);
    return settings->keys > 0;
}

/* Step 3: play without keys between two runs of the bare loop; 0 when measured, else the exit status. */
static int measurePlay(Game* game, const Settings* settings, PlayFigures* still, double* bare) {
    /* The bare loop runs just before and just after, with the game stopped, so
     * that a change of load during the run falls on both sides alike. */
    const double bareBefore = bareFramesPerSecondBeside(game, settings);
    if (!measureStillPlay(game, settings->stillSeconds, still)) return unfinishedRun(game);
    if (still->otherChanges > sunChaseChangesPerSecond * still->seconds) {
        fprintf(stderr, "latency probe: the window changed %d times beside the countdown: the sun came; run again\n",
                still->otherChanges);
        return 3;
    }
    const double bareAfter = bareFramesPerSecondBeside(game, settings);
    if (bareBefore <= 0 || bareAfter <= 0) return 2;
    *bare = (bareBefore + bareAfter) / 2;
    if (settings->bareCommand != NULL) {
        printf("bare frame loop (%s), game stopped: %.0f frames/s before, %.0f after\n", settings->bareCommand,
               bareBefore, bareAfter);
    } else {
        printf(
            "bare frame loop (a page copy and %d sched_yield per frame), game stopped: %.0f frames/s before, "
            "%.0f after\n",
            yieldsPerFrame, bareBefore, bareAfter);
    }
    printf(
        "play without keys, %.0f s: %.0f frames/s (%d countdown steps; %.1f %% of the bare loop), window's thread "
        "%.2f %% of one core, %d other changes of the window\n",
        still->seconds, still->framesPerSecond, still->countdownSteps, 100 * still->framesPerSecond / *bare,
        still->windowCpuPercent, still->otherChanges);
    return 0;
}

/* The run's figures against its own baselines; the title's goal only when the title was timed. */
static void reportGoals(const Settings* settings, const Sample* screenFloor, const Sample* latency,
                        const PlayFigures* still, double bare, double titleCpu) {
    const double baseline = screenFloor->p50;
    /* The redraw's own spread shows in the key's p90 too: beside the goal, p90 against p90. */
    printf("key minus baseline: p50 %+.2f ms, p90 %+.2f ms (against the baseline's p90: %+.2f ms)\n",
           latency->p50 - baseline, latency->p90 - baseline, latency->p90 - screenFloor->p90);
    printf("goals against the baselines of this run:\n");
    int met = report("key p50 <= baseline + 2 ms", latency->p50 <= baseline + 2.0);
    met &= report("key p90 <= baseline + 3 ms", latency->p90 <= baseline + 3.0);
    met &= report("frame rate >= 90 % of the bare loop", still->framesPerSecond >= minimumShareOfBare * bare);
    if (settings->titleSeconds > 0) {
        met &= report("window's thread < 2 % of a core at the title", titleCpu >= 0 && titleCpu < 2.0);
    }
    met &= report("window's thread < 2 % of a core in play without keys",
                  still->windowCpuPercent >= 0 && still->windowCpuPercent < 2.0);
    printf("%s\n", met ? "every probe goal met" : "a probe goal was missed");
}

int main(int argc, char** argv) {
    Settings settings;
    int pid = 0;
    if (!readSettings(argc, argv, &settings, &pid)) return 2;
    Game game;
    if (!openGame(&game, pid)) return 2;
    setvbuf(stdout, NULL, _IOLBF, 0);
    const char* llvmpipeThreads = getenv("LP_NUM_THREADS");
    printf("latency probe on %s: game %d, window 0x%lx, %d x %d; LP_NUM_THREADS %s\n", DisplayString(game.x), game.pid,
           game.window, game.width, game.height, llvmpipeThreads != NULL ? llvmpipeThreads : "unset");

    const double titleCpu = settings.titleSeconds > 0 ? threadCpuPercent(&game, settings.titleSeconds) : -1;
    if (settings.titleSeconds > 0) {
        printf("window's thread at the title, %.0f s: %.2f %% of one core\n", settings.titleSeconds, titleCpu);
    }

    if (!startPlay(&game)) return 3;
    Sample screenFloor;
    if (!measureBaseline(&game, baselineDraws, &screenFloor)) return 2;
    printf(
        "upload, stretch and swap of one page, to the window's change (%d draws): p50 %5.2f ms  p90 %5.2f ms  "
        "max %5.2f ms\n",
        baselineDraws, screenFloor.p50, screenFloor.p90, screenFloor.max);

    PlayFigures still;
    double bare = 0;
    const int playStatus = measurePlay(&game, &settings, &still, &bare);
    if (playStatus != 0) return playStatus;

    Sample latency;
    const int keys = settings.keys;
    /* No key showed at all: most often the sun took the player meanwhile. */
    if (!measureKeys(&game, keys, keyGapSeconds, &latency)) return unfinishedRun(&game);
    printf("key to screen in play (%d keys, %d missed): p50 %.2f ms  p90 %.2f ms  max %.2f ms  min %.2f ms\n",
           latency.count, keys - latency.count, latency.p50, latency.p90, latency.max, latency.min);

    if (latency.count < keys * 9 / 10) {
        const int status = unfinishedRun(&game);
        if (status == 2) fprintf(stderr, "latency probe: more than a tenth of the keys never showed\n");
        return status;
    }

    reportGoals(&settings, &screenFloor, &latency, &still, bare, titleCpu);
    closeGame(&game);
    return 0;
}
