// state.cpp -- the show's program-wide variables and their reset to zero.
#include "show/state.h"
#include "effects/burst_patterns.h"
#include "effects/fireworks.h"
#include "effects/snowfall.h"

// Gives the scenes, launcher and frame-rate overlay their shared variables, and returns the
// running ones to zero in one call. ShowMain makes that call before SetFirstValues, because zero
// is no scene and would leave RunScene idle.
int32_t SceneId;
float fadeLevel;
int32_t corkX, corkY, corkSize;
std::string titleText;

int32_t snowfallFrames, bottleWaitFrames, bottleTick, bottleFrame, bottleCycles;

int32_t fpsFrameCount;
uint32_t fpsIntervalStart;
int32_t fpsIntervalMs;
float fpsMeasured;
float fpsShown;
int32_t fpsOverlayOn;

ShowOptions showOptions;
int midnightMode;
std::vector<std::string> launcherNotes;

void ResetShowState()
{
    SceneId = 0;
    fadeLevel = snowLevel = 0.0f;
    corkX = corkY = corkSize = 0;
    sparkBlendSource = sparkBlendDest = 0;
    titleText.clear();
    yearText.clear();
    snowfallFrames = bottleWaitFrames = bottleTick = bottleFrame = bottleCycles = 0;
    fpsFrameCount = 0;
    fpsIntervalStart = 0;
    fpsIntervalMs = 0;
    fpsMeasured = fpsShown = 0.0f;
    fpsOverlayOn = 0;
    // The effects clear their own tables, so this must come before start-up appends snowflakes and
    // rockets.
    SnowfallReset();
    FireworksReset();
    BurstPatternsReset();
}

