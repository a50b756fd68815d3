// limiter.cpp -- the mix's peak limiter: instant attack to the ceiling, a hold, a slow release.
// Plain float arithmetic in one fixed order, so every run gives the same samples.
#include "kit/internal/limiter.h"
#include "kit/internal/groups.h"
#include <algorithm>
#include <cmath>

namespace kit {

#define LIMIT_CUT_GONE 1e-6f              // a cut this small is none (under a thirtieth of a step at full scale)

void LimitToPcm16(LimiterState* state, const float* mix, int16_t* out, int frames)
{
    static const float release = std::exp(-1.0f / (LIMIT_RELEASE_SECONDS * (float)MIX_RATE));
    float cut = state->cut;
    int hold = state->hold;
    for (int i = 0; i < frames; i++) {
        float left = mix[2 * i], right = mix[2 * i + 1];
        float peak = std::max(std::fabs(left), std::fabs(right));
        if (hold > 0) {
            hold--;
        } else if (cut > 0.0f) {
            cut *= release;               // the cut itself decays, so the gain never stalls short of 1
            if (cut < LIMIT_CUT_GONE)
                cut = 0.0f;
        }
        if (peak * (1.0f - cut) > LIMIT_CEILING) {
            cut = 1.0f - LIMIT_CEILING / peak;
            hold = LIMIT_HOLD_FRAMES;
        }
        if (cut > 0.0f) {
            float gain = 1.0f - cut;
            left *= gain;
            right *= gain;
        }
        out[2 * i] = (int16_t)std::clamp(std::lrint(left), -32768L, 32767L);
        out[2 * i + 1] = (int16_t)std::clamp(std::lrint(right), -32768L, 32767L);
    }
    state->cut = cut;
    state->hold = hold;
}

} // namespace kit
