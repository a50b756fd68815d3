// midnight.cpp -- the hold before the pop and the countdown figures. The frame rate is
// the display's, so the hold ends by the clock: when the frame period measured so far,
// times the frames still to come, brings the pop nearest to midnight. A tick marks each
// second counted down and a chord rings at midnight; their sounds are loaded only here, so
// the show without the option reads no more files.
#include "show/midnight.h"
#include "assets/catalogue.h"
#include "common/pixel_face.h"
#include "kit/date.h"
#include "kit/frame_rate.h"
#include "kit/quad.h"
#include "kit/sound.h"
#include "kit/sprite.h"
#include "show/state.h"
#include <cstdio>
#include <string>
#include <vector>


static bool aiming;                // a midnight ahead to aim at
static int64_t midnightMs;         // that midnight, milliseconds since 1970
static int64_t firstSampleMs;      // the clock at the first pass
static int64_t nowMs;              // the clock at this pass
static int passes;                 // passes seen, the first one included
static int secondShown;            // the figure of the last pass that drew one; 0: none yet

std::string MidnightBegin()
{
    aiming = false;
    passes = 0;
    if (!midnightMode)
        return "";
    LoadMidnightAssets();          // the clock shows the local time even when the cork cannot wait
    int64_t startMs = DateNowMilliseconds();
    midnightMs = DateNextMidnight(startMs / 1000) * 1000;
    // The fastest the show presents is its frame cap; anything closer cannot be met.
    if ((midnightMs - startMs) * FRAMES_PER_SECOND < (int64_t)MIDNIGHT_LEAD_FRAMES * 1000) {
        long left = (long)((midnightMs - startMs + 999) / 1000);
        return "--midnight: midnight is only " + std::to_string(left) +
               " s away, too soon for the cork; the show plays as usual";
    }
    aiming = true;
    secondShown = 0;
    SoundLoadFile(SOUND_TICK, "tick.ogg");
    SoundLoadFile(SOUND_CHIME, "chime.ogg");
    return "";
}

std::string MidnightWhen(int64_t nowMs)
{
    int64_t midnight = DateNextMidnight(nowMs / 1000) * 1000;
    if ((midnight - nowMs) * FRAMES_PER_SECOND < (int64_t)MIDNIGHT_LEAD_FRAMES * 1000)
        return "";
    long minutes = (long)((midnight - nowMs) / 60000);
    std::string in = minutes >= 60 ? std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min"
                     : minutes > 0 ? std::to_string(minutes) + " min"
                                   : std::to_string((long)((midnight - nowMs) / 1000)) + " s";
    return "the cork pops at 00:00, in " + in;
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

#define FIGURE_PITCH  10           // screen pixels from cell to cell of the show's pixel face
#define FIGURE_GAP    2            // empty cells between two figures
#define FIGURE_TOP    24           // top of the figures: the sky above the cabin's roof
#define FIGURE_QUAD   30           // the yellow glow: a stroke's body, its cells flowing into one
#define FIGURE_CORE   31           // its brighter sister, smaller: the stroke's filled middle
// Opacity of each darkening mask, the outermost first: each moves every 5-6-5 channel of
// the room's wall, and in this order the rounding keeps the wall grey.
static const int SHADE_ALPHAS[SPRITE_SHADE_LAST - SPRITE_SHADE_FIRST + 1] = {22, 22, 32, 20, 16};

// Draws the seconds left as filled yellow figures of the show's pixel face (the letters
// of the message bursts) over a soft darkening; the figures swell at each new second and
// settle.
static void DrawCountdown(int seconds, float partLeft)
{
    const PixelFace& face = ThePixelFace();
    std::string figures = std::to_string(seconds);
    std::vector<const PixelGlyph*> glyphs;
    int columns = 0;
    for (char figure : figures) {
        auto found = face.glyphs.find((uint32_t)(unsigned char)figure);
        if (found == face.glyphs.end())
            return;                // a face without figures draws no countdown
        columns += (glyphs.empty() ? 0 : FIGURE_GAP) + found->second.width;
        glyphs.push_back(&found->second);
    }
    int left = 400 - columns * FIGURE_PITCH / 2;
    int height = face.height * FIGURE_PITCH;
    // The darkening: five masks of whole layers, dithered so that the light left falls off
    // smoothly (assets/src/shade.py), centred on the figures.
    QuadBegin();
    for (int n = SPRITE_SHADE_FIRST; n <= SPRITE_SHADE_LAST; n++) {
        int w = SpriteWidthOf(n), h = SpriteHeightOf(n);
        QuadSetSize(n, w, h);
        QuadDraw(n, 400 - w / 2, FIGURE_TOP + height / 2 - h / 2, SHADE_ALPHAS[n - SPRITE_SHADE_FIRST]);
    }
    QuadEnd();
    int body = RoundToInt(2.6f * FIGURE_PITCH + 10.0f * partLeft);
    int core = RoundToInt(1.8f * FIGURE_PITCH + 4.0f * partLeft);
    QuadBegin();
    QuadSetBlend(sparkBlendSource, sparkBlendDest);
    int column = 0;
    for (const PixelGlyph* glyph : glyphs) {
        for (const std::pair<int, int>& cell : glyph->cells) {
            int cx = left + (column + cell.first) * FIGURE_PITCH + FIGURE_PITCH / 2;
            int cy = FIGURE_TOP + cell.second * FIGURE_PITCH + FIGURE_PITCH / 2;
            QuadSetSize(FIGURE_QUAD, body, body);
            QuadDraw(FIGURE_QUAD, cx - body / 2, cy - body / 2, 255);
            QuadSetSize(FIGURE_CORE, core, core);
            QuadDraw(FIGURE_CORE, cx - core / 2, cy - core / 2, 255);
        }
        column += glyph->width + FIGURE_GAP;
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
        if (seconds != secondShown)
            SoundPlay(SOUND_TICK);
        secondShown = seconds;
    }
    if (left <= 0) {
        SoundPlay(SOUND_CHIME);
        aiming = false;            // midnight: nothing more to hold or count
    }
}
