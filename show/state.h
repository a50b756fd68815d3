// state.h -- the show's program-wide variables: zero at start, given their first
// values by start-up, alive until the program ends.
#pragma once
#include <cstdint>
#include <string>
#include "common/shared_state.h" // snowLevel, the blend factors, yearText, RoundToInt, Sine
#include "show/options.h"
#include <vector>

// ---- Scenes ----
#define SCENE_SNOWFALL      1   // the landscape fades in, snow thickens
#define SCENE_SNOW_FADE_OUT 2   // fade to black, snow thins
#define SCENE_BOTTLE        3   // dark pause, party room, the cork worked loose
#define SCENE_CORK          4   // the cork flies, fade to black
#define SCENE_FIREWORKS     18  // the night cabin under fireworks, until Escape

// ---- Shared variables ----
extern int32_t SceneId;          // the current scene
extern float fadeLevel;          // opacity 0..255 of the black overlay
extern int32_t corkX, corkY;     // top-left of the flying cork, screen pixels
extern int32_t corkSize;         // drawn width and height of the cork, pixels
extern std::string titleText;    // "Nivaflare 2oo6"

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

// ---- Set once by main, before the show (not reset with the rest) ----
extern ShowOptions showOptions;  // what main parsed; the defaults for every other caller
extern int midnightMode;         // 1 with --midnight
// Lines the launcher shows below its own, each in a row of its own: the program's
// notes (when the cork pops, a greeting file left out). None in the offscreen tools.
extern std::vector<std::string> launcherNotes;

void ResetShowState();           // every variable, table and list of the show back to zero

