// fireworks.cpp -- the rockets: arming with its fixed order of random draws, the
// whistle at launch, drawing trails and bursts as additive quads, the motion, and
// the burst that picks a pattern and plays the bang.
#include "effects/fireworks.h"
#include "effects/burst_patterns.h"
#include "kit/quad.h"
#include "kit/random.h"
#include "kit/sound.h"
#include "common/greeting_patterns.h"
#include "common/shared_state.h"
#include <cmath>
#include <cstring>

// Flies each rocket through a repeating cycle: wait, climb, coast, burst, wait again.
// FireworksStep visits the rockets in order, counts down a waiting one, and otherwise draws the
// rocket before moving it. Climb carries the flight, Burst swaps the trail for the cells of a
// chosen pattern, and Spread opens those out until RocketArm starts the cycle over. RocketArm and
// ChoosePattern act on currentRocket, so it must be set before they run. The rockets share the
// message role, the pattern counters and the table of busy sound slots.
Rocket rockets[ROCKET_COUNT];
int rocketCount;
int currentRocket;
int16_t messageCounter;
int16_t messageRocketArmed;
int16_t patternCycle;
int16_t ChannelBusyTable[6][2];

#define LAUNCH_X 384.0f
#define LAUNCH_Y 600.0f
#define RATE_MIN 100
#define RATE_MAX 100000

// A zeroed record sits at 0,0 with no speed and would burst in its second step, so RocketArm has
// to follow before the next FireworksStep.
int RocketAppend()
{
    if (rocketCount >= ROCKET_COUNT)
        return -1;
    std::memset(&rockets[rocketCount], 0, sizeof(Rocket));
    currentRocket = rocketCount;
    return rocketCount++;
}

void RocketArm()
{
    Rocket& r = rockets[currentRocket];
    r.launchDelay = (int16_t)RandomUpTo(150);
    r.trailTick = 0;
    r.x[0] = LAUNCH_X;
    r.y[0] = LAUNCH_Y;
    r.pointCount = (int16_t)(5 + RandomUpTo(4));
    // The whole trail starts folded onto the launch point and unrolls as Climb shifts positions
    // down it. This also overwrites the particle offsets left by the last burst.
    for (int i = 1; i <= r.pointCount; i++) {
        r.x[i] = LAUNCH_X;
        r.y[i] = LAUNCH_Y;
    }
    r.sprite[0] = (int16_t)(15 + RandomUpTo(23));
    r.sprite[1] = (int16_t)(15 + RandomUpTo(23));
    // Whoever arms while the role is free takes it: no sideways speed, and a delay of 1, so the
    // whistle comes on the next step and flight on the one after.
    if (messageRocketArmed == 0) {
        r.sideSpeed = 0.0f;
        messageRocketArmed = 1;
        r.isMessageRocket = 1;
        RandomUpTo(30); // drawn and not used: it keeps the sequence of draws
        r.launchDelay = 1;
    } else {
        // A speed of 0.2 to 3.7 times a direction of -1, 0 or 1, so some ordinary rockets have no
        // sideways speed either.
        float side = (float)RandomUpTo(350) / 100.0f + 0.2f;
        r.sideSpeed = side * (float)(RandomUpTo(2) - 1);
    }
    r.swayAmplitude = (float)RandomUpTo(100) / 100.0f;
    r.swayAngle = 0.0f;
    r.swayStep = (float)RandomUpTo(15) / 100.0f;
    r.state = ROCKET_CLIMB;
    r.speed = (float)RandomUpTo(30) / 10.0f + 5.0f;
    // Losing a hundredth of the launch speed per frame, a rocket coasts a little over 90 frames
    // before falling under 0.5, whatever speed it drew.
    r.deceleration = r.speed / 100.0f;
}

// A burst at y 400 gives 10000 / 400 + 24000 = 24025. The fastest rockets coast to about y 0,
// which is where the division runs away.
int BangRate(float burstY)
{
    float rate = 10000.0f / burstY + 24000.0f;
    // A burst point at or near 0 gives a rate far outside any integer (or infinity):
    // refused before converting. Otherwise the rounded rate is what the slot is asked
    // for, so 99.5 still asks for 100.
    if (!(rate > -1e9f && rate < 1e9f))
        return 0;
    int rounded = RoundToInt(rate);
    if (rounded < RATE_MIN || rounded > RATE_MAX)
        return 0;
    return rounded;
}

// Each rocket holds at most one whistle, from launch to burst, so three slots are enough for three
// rockets. The pitch follows the launch speed: 5 gives 32600, 8 gives 52100.
static void StartWhistle(Rocket& r)
{
    for (int s = WHISTLE_FIRST_SLOT; s < WHISTLE_FIRST_SLOT + 3; s++) {
        if (ChannelBusyTable[s][1] != 0)
            continue;
        ChannelBusyTable[s][1] = 1;
        r.whistleSlot = (int16_t)s;
        r.whistleTaken = 1;
        SoundSetFrequency(s, RoundToInt((r.speed - 4.0f) * 6500.0f + 26100.0f));
        SoundPlay(s);
        return;
    }
}

static void DrawBurst(Rocket& r)
{
    if (r.size[0] > 10.0f) {
        r.size[0] -= 30.0f;
        // The flash shrinks from 512 by 30 a frame, reaching 2 on the 17th, and that frame frees
        // the bang slot. The slot is therefore held for the length of the flash, not of the sound.
        if (r.size[0] <= 10.0f)
            ChannelBusyTable[r.bangSlot][0] = 0;
        float z = r.size[0];
        QuadSetSize(FLASH_QUAD, RoundToInt(z), RoundToInt(z));
        QuadDraw(FLASH_QUAD, RoundToInt(r.x[0] - z / 2.0f + 16.0f), RoundToInt(r.y[0] - z / 2.0f + 16.0f), 255);
    }
    // The particle, then echoes that trail slightly inside it toward the burst point.
    static const struct {
        float spreadDivisor;
        float heightDivisor;
    } echoes[] = {{1.0f, 1.0f}, {1.04f, 1.2f}, {1.06f, 1.4f}, {1.09f, 1.6f}};
    // From the burst on swayAmplitude holds the pattern number, so big patterns get three echoes
    // per particle and small ones a single echo.
    int quads = r.swayAmplitude > (float)PATTERN_LAST_SMALL ? 4 : 2;
    for (int i = 1; i < r.pointCount; i++) {
        float s = r.size[i];
        for (int e = 0; e < quads; e++) {
            float f = e == 0 ? r.spread : r.spread / echoes[e].spreadDivisor;
            float h = e == 0 ? s : s / echoes[e].heightDivisor;
            QuadSetSize(r.sprite[i], RoundToInt(s), RoundToInt(h));
            QuadDraw(r.sprite[i], RoundToInt(r.x[0] + r.x[i] * f), RoundToInt(r.y[0] + r.y[i] * f), 255);
        }
    }
}

static void DrawFlight(const Rocket& r)
{
    int trailQuad = r.sprite[1] + 1;
    for (int i = r.pointCount; i >= 1; i--) {
        int t = 24 - i * (24 / r.pointCount);
        QuadSetSize(trailQuad, t, t);
        QuadDraw(trailQuad, RoundToInt(r.x[i] - (float)(t >> 1) + 16.0f), RoundToInt(r.y[i] - (float)(t >> 1) + 16.0f), 248);
        // Beads of the same size on the way to the point before it, at most a third of a bead
        // apart, so a fast climb (points up to 16 px apart) reads as one streak; at this
        // size the scaled glow is the bead's own, nothing new to scale.
        if (t <= 0)
            continue;
        float dx = r.x[i - 1] - r.x[i], dy = r.y[i - 1] - r.y[i];
        float spacing = std::fmax(2.0f, (float)t / 3.0f);
        int steps = (int)std::ceil(std::sqrt(dx * dx + dy * dy) / spacing);
        for (int k = 1; k < steps; k++) {
            float f = (float)k / (float)steps;
            QuadDraw(trailQuad, RoundToInt(r.x[i] + dx * f - (float)(t >> 1) + 16.0f),
                     RoundToInt(r.y[i] + dy * f - (float)(t >> 1) + 16.0f), 248);
        }
    }
    QuadSetSize(r.sprite[0], 32, 32);
    QuadDraw(r.sprite[0], RoundToInt(r.x[0]), RoundToInt(r.y[0]), 255);
}

static void Climb(Rocket& r)
{
    r.swayAngle += r.swayStep;
    r.x[0] = (r.x[0] + r.sideSpeed) + r.swayAmplitude * Sine(r.swayAngle);
    r.y[0] -= r.speed;
    r.trailTick += 1;
    if (r.trailTick > 1) {
        r.trailTick = 0;
        // Runs from the tail forward so each point takes its neighbour's old place; the other
        // direction would copy the head into every point.
        for (int i = r.pointCount; i >= 1; i--) {
            r.x[i] = r.x[i - 1];
            r.y[i] = r.y[i - 1];
        }
    }
}

static int ChoosePattern()
{
    Rocket& r = rockets[currentRocket];
    // Once the counter reaches the end of the message, the rocket with the role draws from the
    // same patterns as the others.
    if (r.isMessageRocket == 1 && messageRocketArmed == 1 && messageCounter < MessagePatternCount()) {
        int p = messageCounter;
        messageCounter += 1;
        // The two ways of saying "the new year is near" share one slot in these years;
        // a greeting of one's own has no such pair.
        if (greetingPatterns.empty()) {
            // The counter is already advanced here: for 2006 pattern 0 is followed by 2, for 2005
            // pattern 1 is followed by 3.
            if (yearText == "2006" && messageCounter == 1)
                messageCounter += 1;
            if (yearText == "2005" && messageCounter == 2)
                messageCounter += 1;
        }
        return p;
    }
    // Draws of 2 and up pick a big pattern, 83 to 120. The rest take the next small one, 40 to 82,
    // with patternCycle running 0 to 42 and wrapping.
    if (RandomUpTo(6) >= 2)
        return PATTERN_LAST_SMALL + 1 + RandomUpTo(37);
    int p = PATTERN_LAST_MESSAGE + 1 + patternCycle;
    patternCycle += 1;
    if (patternCycle > 42)
        patternCycle = 0;
    return p;
}

static void Burst(Rocket& r)
{
    r.state = ROCKET_BURST;
    int p = ChoosePattern();
    // The sway is finished with once the rocket bursts, so its field carries the pattern number
    // for DrawBurst and Spread until RocketArm draws a new amplitude.
    r.swayAmplitude = (float)p;

    // Cells in scan order; a pattern with more cells than the record holds keeps
    // its first 511.
    int n = 1;
    for (int row = 0; row < PATTERN_ROWS; row++)
        for (int column = 0; column < PATTERN_COLUMNS; column++) {
            int32_t cell = BurstPatternTable[column][row][p];
            if (cell > 0 && n < ROCKET_POINTS) {
                // Offsets are taken from the middle of the field, so columns 0 and 127 become
                // -63.5 and 63.5 and the picture opens evenly around the burst point.
                r.x[n] = (float)column - 63.5f;
                r.y[n] = (float)row - 23.5f;
                r.sprite[n] = (int16_t)cell;
                r.size[n] = 24.0f;
                n++;
            }
        }
    // One more than the particle count, as point 0 is the burst point. An empty pattern leaves 1,
    // and only the flash is drawn.
    r.pointCount = (int16_t)n;
    r.spread = 0.0f;
    r.size[0] = 512.0f;

    for (int s = BANG_FIRST_SLOT; s < BANG_FIRST_SLOT + 3; s++) {
        if (ChannelBusyTable[s][0] != 0)
            continue;
        ChannelBusyTable[s][0] = 1;
        r.bangSlot = (int16_t)s;
        SoundSetPan(s, RoundToInt((r.x[0] - 400.0f) / 4.0f));
        SoundSetFrequency(s, BangRate(r.y[0]));
        SoundPlay(s);
        break;
    }

    // The flag guards the slot number, which stays in the record after release and may by then
    // belong to another rocket's whistle.
    if (r.whistleTaken) {
        r.whistleTaken = 0;
        ChannelBusyTable[r.whistleSlot][1] = 0;
        SoundStop(r.whistleSlot);
    }
}

static void Spread(Rocket& r)
{
    r.y[0] += 0.25f;
    bool small = r.swayAmplitude < (float)(PATTERN_LAST_SMALL + 1);
    float grow = small ? 0.1f : 0.24f, shrink = small ? 0.1f : 0.2f;
    r.spread += grow;
    for (int i = 1; i < r.pointCount; i++)
        r.size[i] -= shrink;
    // Small patterns spread for about 120 frames and big ones for about 67. Both end with
    // particles still over 10 pixels, so sizes never reach zero.
    if (small) {
        if (r.spread > 12.0f) {
            if (r.isMessageRocket == 1) {
                r.isMessageRocket = 0;
                // The role must be given up before RocketArm, which then finds it free and hands
                // it straight back to this rocket for the next message pattern.
                messageRocketArmed = 0;
            }
            RocketArm();
        }
    } else if (r.spread > 16.0f) {
        RocketArm();
    }
}

void FireworksStep()
{
    for (int k = 0; k < rocketCount; k++) {
        currentRocket = k;
        Rocket& r = rockets[k];
        if (r.launchDelay != 0) {
            r.launchDelay -= 1;
            if (r.launchDelay == 0)
                StartWhistle(r);
            // The frame that ends the countdown only starts the whistle; drawing and motion begin
            // on the next.
            continue;
        }

        QuadBegin();
        QuadSetBlend(sparkBlendSource, sparkBlendDest);
        if (r.state == ROCKET_BURST)
            DrawBurst(r);
        else
            DrawFlight(r);
        QuadEnd();

        switch (r.state) {
        case ROCKET_CLIMB:
            Climb(r);
            if (r.y[0] < 400.0f)
                r.state = ROCKET_COAST;
            break;
        case ROCKET_COAST:
            r.speed -= r.deceleration;
            Climb(r);
            if (r.speed < 0.5f)
                Burst(r);
            break;
        case ROCKET_BURST:
            Spread(r);
            break;
        }
    }
}

void FireworksReset()
{
    std::memset(rockets, 0, sizeof rockets);
    rocketCount = 0;
    currentRocket = 0;
    messageCounter = 0;
    messageRocketArmed = 0;
    patternCycle = 0;
    std::memset(ChannelBusyTable, 0, sizeof ChannelBusyTable);
}
