// scenes.h -- the five scenes of the show, one handler each, run once per frame.
#pragma once

// ---- The scenes' lengths, counted in frames ----
#define SNOWFALL_FRAMES     1600       // scene 1 runs until its frame count passes this
#define FADE_OUT_STEP       2.0f       // scene 2: the fade overlay's opacity added a frame
#define FADE_DONE           250.0f     // scenes 2 and 4 end once the overlay reaches this
#define BOTTLE_PAUSE_FRAMES 40         // scene 3 opens with this many dark frames
#define BOTTLE_TICK_LIMIT   10         // the neck moves when its tick passes this
#define BOTTLE_LAST_NECK    3          // neck frames 0..3, then a cycle is done
#define BOTTLE_CYCLES       10         // the cork pops once the cycles pass this


void DrawFadeOverlay();        // the black full-screen quad at opacity fadeLevel
void SceneSnowfall();          // scene 1
void SceneSnowFadeOut();       // scene 2
void SceneBottle();            // scene 3
void SceneCork();              // scene 4
void SceneFireworks();         // scene 18
void RunScene();               // the handler of SceneId; no other value runs one
