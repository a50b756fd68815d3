// The mix's output limiter on float mixes made here: bit-identical below its ceiling, never
// past it on a hot mix, a smooth and held gain, a release back to full gain, and the same
// samples however the mix is cut into pieces.
#include "kit/internal/groups.h"
#include "kit/internal/limiter.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const double kTau = 6.283185307179586;

// A stereo mix: a sine of `hz` at `amplitude` on the left, the same a quarter turn on, on the right.
std::vector<float> Sine(int frames, double hz, double amplitude)
{
    std::vector<float> mix(2 * (size_t)frames);
    for (int i = 0; i < frames; i++) {
        mix[2 * i] = (float)(amplitude * std::sin(kTau * hz * i / MIX_RATE));
        mix[2 * i + 1] = (float)(amplitude * std::cos(kTau * hz * i / MIX_RATE));
    }
    return mix;
}

std::vector<int16_t> Limit(kit::LimiterState* state, const std::vector<float>& mix)
{
    std::vector<int16_t> out(mix.size(), 12345);       // garbage the stage must overwrite
    kit::LimitToPcm16(state, mix.data(), out.data(), (int)(mix.size() / 2));
    return out;
}

int16_t Rounded(float v) { return (int16_t)std::clamp(std::lrint(v), -32768L, 32767L); }

int Peak(const std::vector<int16_t>& s, size_t from = 0, size_t to = SIZE_MAX)
{
    int peak = 0;
    for (size_t i = from; i < std::min(to, s.size()); i++)
        peak = std::max(peak, std::abs((int)s[i]));
    return peak;
}

} // namespace

// Quiet scenes must come out exactly as before the limiter existed: the mix rounded.
TEST(Limiter, BelowTheCeilingTheOutputIsTheMixRoundedSampleForSample)
{
    struct Case { double hz, amplitude; } cases[] = {
        {50, 1000}, {440, 20000}, {3000, LIMIT_CEILING - 1}, {15000, LIMIT_CEILING}, {60, LIMIT_CEILING - 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hz) + " Hz at " + std::to_string(c.amplitude));
        kit::LimiterState state;
        std::vector<float> mix = Sine(MIX_RATE, c.hz, c.amplitude);
        std::vector<int16_t> out = Limit(&state, mix);
        for (size_t i = 0; i < mix.size(); i++)
            ASSERT_EQ(out[i], Rounded(mix[i])) << "sample " << i;
        EXPECT_EQ(state.cut, 0.0f);
    }
}

TEST(Limiter, AHotMixNeverPassesTheCeilingAndNeverClips)
{
    struct Case { double hz, amplitude; } cases[] = {
        {40, 30000}, {120, 60000}, {1000, 100000}, {9000, 40000}, {200, 1e6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hz) + " Hz at " + std::to_string(c.amplitude));
        kit::LimiterState state;
        std::vector<int16_t> out = Limit(&state, Sine(MIX_RATE / 2, c.hz, c.amplitude));
        EXPECT_LE(Peak(out), (int)LIMIT_CEILING);
        EXPECT_EQ(std::count(out.begin(), out.end(), (int16_t)32767) + std::count(out.begin(), out.end(), (int16_t)-32768), 0);
        // Turned down, not flattened: once the gain has settled the sine keeps its shape, its
        // peaks at the ceiling and its samples in proportion to the mix.
        size_t settled = out.size() / 2;
        EXPECT_GE(Peak(out, settled), (int)LIMIT_CEILING - 20);
        double g = LIMIT_CEILING / c.amplitude;
        std::vector<float> mix = Sine(MIX_RATE / 2, c.hz, c.amplitude);
        for (size_t i = settled; i < out.size(); i += 37)
            ASSERT_NEAR(out[i], mix[i] * g, 0.01 * LIMIT_CEILING + 1) << "sample " << i;
    }
}

// A bang over the music: the cut comes at once, holds through the bang and eases back, so the
// music after it is untouched again; no step up in gain is sudden.
TEST(Limiter, TheGainHoldsThenReturnsSlowlyToFullGain)
{
    const int burst = MIX_RATE / 5;
    std::vector<float> mix = Sine(5 * MIX_RATE, 220, 8000);
    std::vector<float> loud = Sine(burst, 80, 50000);
    for (int i = 0; i < 2 * burst; i++)
        mix[2 * (size_t)MIX_RATE + i] += loud[i];   // from 1 s to 1.2 s
    kit::LimiterState state;
    std::vector<float> gains;
    std::vector<int16_t> out(mix.size());
    int lastCut = -1;
    for (int f = 0; f < (int)mix.size() / 2; f++) {
        float before = state.cut;
        kit::LimitToPcm16(&state, &mix[2 * (size_t)f], &out[2 * (size_t)f], 1);
        gains.push_back(1.0f - state.cut);
        if (state.cut > before) {
            lastCut = f;
        } else if (state.cut < before) {
            ASSERT_GE(f - lastCut, LIMIT_HOLD_FRAMES) << "the gain rose within the hold, frame " << f;
        }
    }
    EXPECT_LE(Peak(out), (int)LIMIT_CEILING);
    int end = MIX_RATE + burst;
    EXPECT_EQ(gains[MIX_RATE - 1], 1.0f);
    EXPECT_LT(gains[end - 1], 0.6f);
    EXPECT_GT(lastCut, end - MIX_RATE / 50) << "cut until the bang's last peaks";
    EXPECT_GT(gains[end + LIMIT_HOLD_FRAMES + MIX_RATE / 20], gains[end - 1]) << "then eased back";
    EXPECT_LT(gains[end + LIMIT_HOLD_FRAMES + MIX_RATE / 20], 0.9f) << "slowly";
    float steepest = 0;
    for (size_t f = 1; f < gains.size(); f++)
        steepest = std::max(steepest, gains[f] - gains[f - 1]);
    EXPECT_LT(steepest, 1e-4f);
    // Three seconds later the music is back to the mix rounded, sample for sample.
    EXPECT_EQ(gains.back(), 1.0f);
    for (size_t i = mix.size() - MIX_RATE; i < mix.size(); i++)
        ASSERT_EQ(out[i], Rounded(mix[i])) << "sample " << i;
}

// The device pulls the mix in pieces of any size, offscreen in 588-frame pieces: the limiter's
// memory carries across them, so the samples are the same, on every run.
TEST(Limiter, TheSamplesDoNotDependOnHowTheMixIsCut)
{
    std::vector<float> mix = Sine(2 * MIX_RATE, 97, 45000);
    for (size_t i = 0; i < mix.size(); i++)
        mix[i] *= (float)(0.3 + 0.7 * std::fabs(std::sin(i * 0.00003)));
    kit::LimiterState whole;
    std::vector<int16_t> once = Limit(&whole, mix);
    for (int piece : {1, 7, MIX_FRAMES_PER_PRESENT, 4096}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        kit::LimiterState state;
        std::vector<int16_t> out(mix.size());
        for (int f = 0; f < (int)mix.size() / 2; f += piece) {
            int n = std::min(piece, (int)mix.size() / 2 - f);
            kit::LimitToPcm16(&state, &mix[2 * (size_t)f], &out[2 * (size_t)f], n);
        }
        EXPECT_EQ(out, once);
    }
}
