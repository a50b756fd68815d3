// fuzz_burst_pattern.cpp -- one pattern picture among the 121 names, built into the
// table as start-up builds it, then burst by a rocket and spread to its end. Only
// that pattern's own 128 x 48 layer may change, only to spark classes, and the
// burst's particles must be exactly its cells.
#include "effects/burst_patterns.h"
#include "effects/fireworks.h"
#include "fuzz_kit.h"
#include "kit/kit.h"
#include "assets/catalogue.h"
#include "show/state.h"
#include <cmath>
#include <unistd.h>

#define PATTERN 7                     // a message pattern, so the rocket can be made to pick it

static bool IsClass(int32_t v)
{
    return v == SPARK_BLUE || v == SPARK_RED || v == SPARK_MAGENTA || v == SPARK_GREEN || v == SPARK_CYAN ||
           v == SPARK_YELLOW || v == SPARK_ORANGE || v == SPARK_WHITE;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzKitStart();
    static bool inScratch = false;
    if (!inScratch) {
        FuzzCheck(chdir(FuzzScratchDir().c_str()) == 0, "enter the scratch folder");
        LoadAssets();             // the spark and flash quads, so the burst really draws
        inScratch = true;
    }
    FuzzWriteScratch("mess7.png", data, size);
    BurstPatternsReset();
    LoadBurstPatterns();

    int cells = 0;
    for (int c = 0; c < 129; c++)
        for (int r = 0; r < 49; r++)
            for (int p = 0; p < 129; p++) {
                int32_t v = BurstPatternTable[c][r][p];
                if (p != PATTERN || c >= PATTERN_COLUMNS || r >= PATTERN_ROWS) {
                    FuzzCheck(v == 0, "nothing written outside the pattern's own layer");
                } else if (v != 0) {
                    FuzzCheck(IsClass(v), "a cell holds a spark class");
                    cells++;
                }
            }

    // A message rocket on the point of bursting picks this pattern.
    FireworksReset();
    sparkBlendSource = sparkBlendDest = BLEND_ONE;
    yearText = "2007";
    RocketAppend();
    RocketArm();
    Rocket& r = rockets[0];
    r.launchDelay = 0;
    r.state = ROCKET_COAST;
    r.speed = 0.5f;
    r.deceleration = 0.01f;
    messageCounter = PATTERN;
    FireworksStep();
    FuzzCheck(r.state == ROCKET_BURST && r.swayAmplitude == (float)PATTERN, "the rocket burst with the pattern");
    int particles = cells < ROCKET_POINTS - 1 ? cells : ROCKET_POINTS - 1;
    FuzzCheck(r.pointCount == particles + 1, "one particle per cell, at most 511");
    for (int i = 1; i < r.pointCount; i++) {
        FuzzCheck(std::fabs(r.x[i]) <= 63.5f && std::fabs(r.y[i]) <= 23.5f, "particles within the field");
        FuzzCheck(IsClass(r.sprite[i]), "particles drawn with spark quads");
    }
    int frames = 0;
    while (r.state == ROCKET_BURST && frames < 200) {
        FireworksStep();
        frames++;
    }
    FuzzCheck(frames == 120, "a small burst lasts 120 frames");
    return 0;
}
