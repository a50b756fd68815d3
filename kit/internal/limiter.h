// limiter.h -- the mix's last stage: a peak limiter between the summed float mix and its
// 16-bit samples, so a hot moment is turned down smoothly instead of clipping.
#pragma once
#include <cstdint>

namespace kit {

#define LIMIT_CEILING 25000.0f            // highest output sample (about -2.4 dBFS): room for the peaks between samples
#define LIMIT_HOLD_FRAMES 1764            // 40 ms: a gain cut outlasts a cycle of the lowest thump
#define LIMIT_RELEASE_SECONDS 0.2f        // time constant of the gain's return to 1 after the hold

// One stereo limiter's memory; a fresh one is at full gain.
struct LimiterState {
    float cut = 0.0f;                     // 0..1: the gain is 1 - cut, the same on both sides so the image holds
    int hold = 0;                         // frames left before the gain may rise again
};

// Turns `frames` interleaved L R float frames into 16-bit samples. Until a frame would pass
// the ceiling the gain is exactly 1 and the output is the mix rounded, sample for sample;
// a louder frame cuts the gain at once to just fit, the cut holds, then eases back.
void LimitToPcm16(LimiterState* state, const float* mix, int16_t* out, int frames);

} // namespace kit
