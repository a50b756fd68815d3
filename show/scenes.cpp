// scenes.cpp -- the scene handlers: each draws the whole frame, advances its own
// counters and moves SceneId on when its time is up.
#include "show/scenes.h"
#include "assets/catalogue.h"
#include "common/screen.h"
#include "effects/fireworks.h"
#include "effects/snowfall.h"
#include "kit/quad.h"
#include "kit/sound.h"
#include "kit/sprite.h"
#include "kit/video.h"
#include "show/midnight.h"
#include "show/party_clock.h"
#include "show/state.h"

// Runs one scene per frame: RunScene picks the handler from SceneId, and a handler that changes
// SceneId still finishes its own frame, so the next scene starts on the following one. The scenes
// hand fadeLevel on to each other: it must be 0 before a fade to black and 255 before a fade in.
// Nothing here rewinds snowfallFrames, bottleWaitFrames or the cork, so a replay needs start-up's
// values again.
#define SKY_RED   7
#define SKY_GREEN 16
#define SKY_BLUE  93
#define BOTTLE_X  592
#define BOTTLE_Y  254

void DrawFadeOverlay()
{
    QuadBegin();
    QuadSetSize(QUAD_FADE, SCREEN_WIDTH, SCREEN_HEIGHT);
    QuadDraw(QUAD_FADE, 0, 0, RoundToInt(fadeLevel));
    QuadEnd();
}

void SceneSnowfall()
{
    VideoClear(SKY_RED, SKY_GREEN, SKY_BLUE);
    SpriteDraw(SPRITE_LANDSCAPE, 0, 90);
    SnowfallStep();
    if (fadeLevel > 0.0f) {
        DrawFadeOverlay();
        fadeLevel = fadeLevel - 1.2f;
        // Steps of 1.2 from 255 pass zero on frame 213; the clamp lets the next scene's fade start
        // from exactly 0.
        if (!(fadeLevel > 0.0f))
            fadeLevel = 0.0f;
    }
    if (snowLevel < 399.0f)
        snowLevel = snowLevel + 0.3f;
    snowfallFrames = snowfallFrames + 1;
    // The count passes 1600 on frame 1601, but in midnight mode MidnightHolding can keep the snow
    // falling longer.
    if (snowfallFrames > SNOWFALL_FRAMES && !(midnightMode && MidnightHolding()))
        SceneId = SCENE_SNOW_FADE_OUT;
}

void SceneSnowFadeOut()
{
    VideoClear(SKY_RED, SKY_GREEN, SKY_BLUE);
    SpriteDraw(SPRITE_LANDSCAPE, 0, 90);
    SnowfallStep();
    DrawFadeOverlay();
    fadeLevel = fadeLevel + FADE_OUT_STEP;
    // From 0 in steps of 2 this is met after 125 frames, the last overlay drawn at 248; 255 then
    // readies the bottle scene's fade in.
    if (fadeLevel >= FADE_DONE) {
        SceneId = SCENE_BOTTLE;
        fadeLevel = 255.0f;
    }
    if (snowLevel > 1.0f)
        snowLevel = snowLevel - 0.5f;
}

void SceneBottle()
{
    bottleWaitFrames = bottleWaitFrames + 1;
    if (bottleWaitFrames <= BOTTLE_PAUSE_FRAMES)
        return; // the dark pause: nothing is drawn
    SpriteDraw(SPRITE_PARTY_ROOM, 0, 0);
    if (midnightMode)
        PartyClockDraw();
    // Each picture stays for 11 frames, so a cycle takes 44; the cycles pass 10 on the eleventh,
    // and the pop comes on drawn frame 485.
    if (bottleTick > BOTTLE_TICK_LIMIT) {
        bottleTick = 0;
        bottleFrame = bottleFrame + 1;
        if (bottleFrame > BOTTLE_LAST_NECK) {
            bottleFrame = 0;
            bottleCycles = bottleCycles + 1;
        }
        if (bottleCycles > BOTTLE_CYCLES) {
            SceneId = SCENE_CORK;
            SoundPlay(SOUND_POP);
        }
    }
    bottleTick = bottleTick + 1;
    SpriteDraw(SPRITE_BOTTLE_FIRST + bottleFrame, BOTTLE_X, BOTTLE_Y);
    if (fadeLevel > 0.0f) {
        DrawFadeOverlay();
        fadeLevel = fadeLevel - 2.0f;
        if (!(fadeLevel > 0.0f))
            fadeLevel = 0.0f;
    }
}

void SceneCork()
{
    SpriteDraw(SPRITE_PARTY_ROOM, 0, 0);
    if (midnightMode)
        PartyClockDraw();
    SpriteDraw(SPRITE_BOTTLE_OPEN, BOTTLE_X, BOTTLE_Y);
    QuadBegin();
    QuadSetSize(QUAD_CORK, corkSize, corkSize);
    QuadDraw(QUAD_CORK, corkX, corkY, 255);
    QuadEnd();
    corkY = corkY - 17;
    corkSize = corkSize + 6;
    // From 256 in steps of 17 the cork's top reaches -16 on frame 16; only then does the fade
    // start, and it takes 167 frames.
    if (corkY < 0) {
        DrawFadeOverlay();
        fadeLevel = fadeLevel + 1.5f;
        if (fadeLevel >= FADE_DONE) {
            SceneId = SCENE_FIREWORKS;
            fadeLevel = 255.0f;
        }
    }
}

void SceneFireworks()
{
    VideoClear(SKY_RED, SKY_GREEN, SKY_BLUE);
    SpriteDraw(SPRITE_CABIN, 0, 214);
    SpriteDraw(SPRITE_CABIN_LEFT_FIR, 55, 70);
    SpriteDraw(SPRITE_CABIN_ROOF, 322, 117);
    SpriteDraw(SPRITE_CABIN_RIGHT_FIR, 677, 78);
    if (fadeLevel > 0.0f) {
        DrawFadeOverlay();
        fadeLevel = fadeLevel - 0.4f; // no lower limit: it ends just below zero
    }
    FireworksStep();
}

void RunScene()
{
    switch (SceneId) {
    case SCENE_SNOWFALL: SceneSnowfall(); break;
    case SCENE_SNOW_FADE_OUT: SceneSnowFadeOut(); break;
    case SCENE_BOTTLE: SceneBottle(); break;
    case SCENE_CORK: SceneCork(); break;
    case SCENE_FIREWORKS: SceneFireworks(); break;
    default: break;
    }
}
