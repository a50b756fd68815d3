// state.h -- the show's program-wide variables: zero at start, given their first
// values by start-up, alive until the program ends.
#pragma once
#include <cstdint>
#include <string>

// ---- Scenes ----
#define SCENE_SNOWFALL      1   // the landscape fades in, snow thickens
#define SCENE_SNOW_FADE_OUT 2   // fade to black, snow thins
#define SCENE_BOTTLE        3   // dark pause, party room, the cork worked loose
#define SCENE_CORK          4   // the cork flies, fade to black
#define SCENE_FIREWORKS     18  // the night cabin under fireworks, until Escape

// ---- Shared variables ----
extern int32_t SceneId;          // the current scene
extern float fadeLevel;          // opacity 0..255 of the black overlay
extern float snowLevel;          // the snowfall animates flakes 0..trunc(snowLevel)
extern int32_t corkX, corkY;     // top-left of the flying cork, screen pixels
extern int32_t corkSize;         // drawn width and height of the cork, pixels
extern int32_t sparkBlendSource; // blend factors of every firework quad (2: one, additive)
extern int32_t sparkBlendDest;
extern std::string titleText;    // "Nivaflare 2oo6"
extern std::string yearText;     // the local year, four digits

// ---- Scene counters ----
extern int32_t snowfallFrames;   // frames run in scene 1
extern int32_t bottleWaitFrames; // frames run in scene 3
extern int32_t bottleTick;       // frames the current bottle picture has been shown
extern int32_t bottleFrame;      // which bottle picture, 0..3
extern int32_t bottleCycles;     // completed four-picture cycles

// ---- Frame-rate overlay ----
extern int32_t fpsFrameCount;    // frames since the last measurement, 0..99
extern uint32_t fpsIntervalStart;// tick count at the start of the block
extern int32_t fpsIntervalMs;    // milliseconds the last block of 100 frames took
extern float fpsMeasured;        // frames per second over the last block
extern float fpsShown;           // fpsMeasured rounded half up
extern int32_t fpsOverlayOn;     // 1 once F has been released

void ResetShowState();           // every variable, table and list of the show back to zero

// Rounds a real to the nearest whole number, ties to even, as every position, size,
// opacity, pan and rate handed to the kit is rounded.
int RoundToInt(float value);

// The sine of a real, taken in double precision and stored as a 32-bit float, so the
// sway does not hang on the last bit of a single-precision sine routine.
float Sine(float angle);
