// fireworks.h -- three rockets that launch, climb, burst into pattern-shaped sparks
// and re-arm, one of them spelling out the message.
#pragma once
#include "common/message_limits.h"
#include <cstdint>

#define ROCKET_COUNT   3
#define ROCKET_POINTS  (BURST_SPARKS + 1) // point 0 the head, 1..511 trail points or particles

enum RocketState {
    ROCKET_CLIMB = 0,        // rising at full speed
    ROCKET_COAST = 1,        // above y 400, slowing down
    ROCKET_BURST = 2,        // sparks spreading from the burst point
};

#define FLASH_QUAD        39 // the white flash at a burst's centre
#define BANG_FIRST_SLOT   0  // sound slots 0..2: bangs
#define WHISTLE_FIRST_SLOT 3 // sound slots 3..5: whistles

struct Rocket {
    int16_t trailTick;               // frames since the last trail shift, 0 or 1
    int16_t launchDelay;             // frames still to wait; 0 while flying or bursting
    float x[ROCKET_POINTS];          // [0] head / burst point; trail positions or particle offsets across
    float y[ROCKET_POINTS];          // [0] head / burst point; trail positions or particle offsets down
    float size[ROCKET_POINTS];       // [0] flash size after the burst; particle quad sizes
    int16_t sprite[ROCKET_POINTS];   // [0] head quad, [1] trail base; particle quads after the burst
    float spread;                    // factor on the particle offsets, growing from 0
    int16_t pointCount;              // trail length 5..9; after the burst particles + 1
    float swayAmplitude;             // sway amplitude; from the burst on the pattern number
    float swayAngle;                 // sway angle, radians
    float swayStep;                  // sway angle added per frame
    int16_t isMessageRocket;         // 1 for the rocket with the message role
    float speed;                     // upward speed, pixels per frame
    float deceleration;              // speed lost per frame while coasting
    int16_t state;                   // RocketState
    float sideSpeed;                 // constant sideways speed, pixels per frame
    int16_t bangSlot;                // sound slot 0..2 of the last bang
    int16_t whistleSlot;             // sound slot 3..5 of the last whistle
    int16_t whistleTaken;            // 1 while this flight holds whistleSlot
};

extern Rocket rockets[ROCKET_COUNT];  // in creation order
extern int rocketCount;               // records appended so far
extern int currentRocket;             // the rocket being visited
extern int16_t messageCounter;        // next message pattern, stops at MESSAGE_PATTERNS
extern int16_t messageRocketArmed;    // 1 while a rocket holds the message role
extern int16_t patternCycle;          // position in the rotation of patterns 40..82
extern int16_t ChannelBusyTable[6][2];// [slot][0] bang flash running, [slot][1] whistle playing

int  RocketAppend();     // appends a zero record and makes it the current rocket; its index
void RocketArm();        // the current rocket back to the launch point, waiting
void FireworksStep();    // one frame of all three rockets: drawing, then motion
void FireworksReset();   // no rockets, every counter and flag zero

int  BangRate(float burstY);          // the bang's playback rate for a burst point; 0 when outside 100..100000
