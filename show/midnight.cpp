// midnight.cpp -- the hold before the pop and the countdown figures. The frame rate is
// the display's, so the hold ends by the clock: when the frame period measured so far,
// times the frames still to come, brings the pop nearest to midnight.
#include "show/midnight.h"
#include "assets/catalogue.h"
#include "kit/date.h"
#include "kit/frame_rate.h"
#include "kit/quad.h"
#include "show/state.h"
#include <cstdio>

int midnightMode;

static bool aiming;                // a midnight ahead to aim at
static int64_t midnightMs;         // that midnight, milliseconds since 1970
static int64_t firstSampleMs;      // the clock at the first pass
static int64_t nowMs;              // the clock at this pass
static int passes;                 // passes seen, the first one included

std::string MidnightBegin()
{
    aiming = false;
    passes = 0;
    if (!midnightMode)
        return "";
    int64_t startMs = DateNowMilliseconds();
    midnightMs = DateNextMidnight(startMs / 1000) * 1000;
    // The fastest the show presents is its frame cap; anything closer cannot be met.
    if ((midnightMs - startMs) * FRAMES_PER_SECOND < (int64_t)MIDNIGHT_LEAD_FRAMES * 1000) {
        long left = (long)((midnightMs - startMs + 999) / 1000);
        return "--midnight: midnight is only " + std::to_string(left) +
               " s away, too soon for the cork; the show plays as usual";
    }
    aiming = true;
    return "";
}

// The frame period measured from the first pass to this one, milliseconds.
static double FramePeriodMs()
{
    if (passes < 2)
        return 1000.0 / FRAMES_PER_SECOND;
    return (double)(nowMs - firstSampleMs) / (double)(passes - 1);
}

bool MidnightHolding()
{
    if (!aiming)
        return false;
    double period = FramePeriodMs();
    // Hand over in the pass whose pop lands nearest to midnight.
    if ((double)nowMs + MIDNIGHT_REST_FRAMES * period >= (double)midnightMs - period / 2)
        return false;
    return true;
}

// The figures, five cells by eight, one cell wide, as the drawn message letters are.
static const char* const digitCells[10][8] = {
    {".###.", "#...#", "#..##", "#.#.#", "#.#.#", "##..#", "#...#", ".###."},
    {"..#..", ".##..", "#.#..", "..#..", "..#..", "..#..", "..#..", "#####"},
    {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#....", "#####"},
    {".###.", "#...#", "....#", "..##.", "....#", "....#", "#...#", ".###."},
    {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#.", "...#."},
    {"#####", "#....", "#....", "####.", "....#", "....#", "#...#", ".###."},
    {".###.", "#....", "#....", "####.", "#...#", "#...#", "#...#", ".###."},
    {"#####", "....#", "...#.", "..#..", "..#..", ".#...", ".#...", ".#..."},
    {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", "#...#", ".###."},
    {".###.", "#...#", "#...#", "#...#", ".####", "....#", "....#", ".###."},
};

#define FIGURE_PITCH  18           // screen pixels from cell to cell: the glows touch, strokes read whole
#define FIGURE_GAP    2            // empty cells between two figures
#define FIGURE_TOP    120          // top of the figures on the 800 x 600 screen
#define FIGURE_QUAD   30           // the yellow spark
#define FIGURE_SHADE  150          // opacity of the dark box behind them, for snow and party room alike

// Draws the seconds left as spark cells that start large each second and shrink.
static void DrawCountdown(int seconds, float partLeft)
{
    std::string figures = std::to_string(seconds);
    int columns = (int)figures.size() * 5 + ((int)figures.size() - 1) * FIGURE_GAP;
    int left = 400 - columns * FIGURE_PITCH / 2;
    int size = RoundToInt(24.0f + 16.0f * partLeft);
    int margin = FIGURE_PITCH * 2;
    QuadBegin();
    QuadSetSize(QUAD_FADE, columns * FIGURE_PITCH + 2 * margin, 8 * FIGURE_PITCH + 2 * margin);
    QuadDraw(QUAD_FADE, left - margin, FIGURE_TOP - margin, FIGURE_SHADE);
    QuadEnd();
    QuadBegin();
    QuadSetBlend(sparkBlendSource, sparkBlendDest);
    for (size_t k = 0; k < figures.size(); k++) {
        const char* const* rows = digitCells[figures[k] - '0'];
        for (int r = 0; r < 8; r++)
            for (int c = 0; c < 5; c++) {
                if (rows[r][c] != '#')
                    continue;
                int cx = left + ((int)k * (5 + FIGURE_GAP) + c) * FIGURE_PITCH + FIGURE_PITCH / 2;
                int cy = FIGURE_TOP + r * FIGURE_PITCH + FIGURE_PITCH / 2;
                QuadSetSize(FIGURE_QUAD, size, size);
                QuadDraw(FIGURE_QUAD, cx - size / 2, cy - size / 2, 255);
            }
    }
    QuadEnd();
}

void MidnightClockStep()
{
    if (!aiming)
        return;
    nowMs = DateNowMilliseconds();
    if (passes == 0)
        firstSampleMs = nowMs;
    passes++;
}

void MidnightCountdownStep()
{
    if (!aiming)
        return;
    int64_t left = midnightMs - nowMs;
    if (left > 0 && left <= COUNTDOWN_MS) {
        int seconds = (int)((left + 999) / 1000);
        float partLeft = (float)(left - (seconds - 1) * 1000) / 1000.0f;
        DrawCountdown(seconds, partLeft);
    }
    if (left <= 0)
        aiming = false;            // midnight: nothing more to hold or count
}
