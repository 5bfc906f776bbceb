/* The floor of the game's frame rate on Windows: a frame loop that does only
 * what every frame of the game must, one copy of the 64 000-byte page and the
 * 1000 zero-length sleeps of the poll window, and nothing else.
 *
 *   bare_loop_windows.exe SECONDS
 *
 * Prints "bare frame loop: N frames/s" after running that long (3 s when no
 * argument is given). Cross-built with mingw-w64 and run under Wine beside the
 * game, so that both pay the same price for Sleep(0).
 */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

enum { pageBytes = 320 * 200, sleepsPerFrame = 1000 };

static volatile unsigned char copySeen; /* a byte of each copy is read, so the copy is made */

static double nowSeconds(LARGE_INTEGER frequency) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (double)now.QuadPart / (double)frequency.QuadPart;
}

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? atof(argv[1]) : 3.0;
    static unsigned char page[pageBytes];
    static unsigned char copy[pageBytes];
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    const double start = nowSeconds(frequency);
    long frames = 0;
    while (nowSeconds(frequency) - start < seconds) {
        page[frames % pageBytes] = (unsigned char)frames;
        memcpy(copy, page, sizeof page);
        copySeen = copy[frames % pageBytes];
        for (int i = 0; i < sleepsPerFrame; ++i) Sleep(0);
        ++frames;
    }
    printf("bare frame loop: %.0f frames/s\n", (double)frames / (nowSeconds(frequency) - start));
    return 0;
}
