// The mixer on synthetic voices: pan gains, playback rates and their limits, linear
// resampling, several voices at once, stopping, restarting, limiting, empty slots.
#include "kit/internal/groups.h"
#include "kit/internal/limiter.h"
#include "kit/internal/mixer.h"
#include "kit/sound.h"
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace {

// Drives the mixer without the show: each test fills slots with synthetic PCM through
// kit::SoundSetPcm, works them with the kit's own sound calls, then pulls the mixed frames out
// with Render and compares them with values worked out by hand. The fixture gives each test a
// freshly started sound group inside an offscreen kit. A playing voice keeps its place from one
// Render to the next, so the order and length of the renders in a test are part of what it checks.
class Mixer : public ::testing::Test {
protected:
    void SetUp() override
    {
        kit::OffscreenBegin(kit::OffscreenOptions());
        // A failed assertion here makes GoogleTest skip the test body, though TearDown still runs.
        ASSERT_EQ(SoundInit(), 1);
    }
    void TearDown() override
    {
        kit::SoundShutdown();
        kit::MusicShutdown();
        kit::OffscreenEnd();
    }
};

std::vector<int16_t> Render(int frames)
{
    // Two values a frame, left then right: out[2 * i] is frame i's left side and out[2 * i + 1]
    // its right.
    std::vector<int16_t> out(2 * (size_t)frames, 12345);   // garbage the mix must overwrite
    kit::MixRender(out.data(), frames);
    return out;
}

std::vector<int16_t> Constant(int frames, int16_t value) { return std::vector<int16_t>((size_t)frames, value); }

// Frames rendered until the first all-silent frame, rendering in present-sized pieces.
int FramesUntilSilence(int limit)
{
    // Counts whole frames over successive renders. The voices move on by full pieces, so after the
    // return the mixer may stand past the silent frame. If no silence comes, the result is `limit`
    // rounded up to a whole piece.
    int count = 0;
    while (count < limit) {
        std::vector<int16_t> out = Render(MIX_FRAMES_PER_PRESENT);
        for (int i = 0; i < MIX_FRAMES_PER_PRESENT; i++) {
            // Both sides must be exactly zero, so the sounds measured here hold a constant other
            // than zero; a zero sample inside one would look like its end.
            if (out[2 * i] == 0 && out[2 * i + 1] == 0)
                return count;
            count++;
        }
    }
    return count;
}

// The far side's gain from its attenuation in hundredths of a dB.
double GainOf(int hundredthsDb) { return std::pow(10.0, -hundredthsDb / 2000.0); }

} // namespace

TEST_F(Mixer, PanLowersOnlyTheFarSideByTheAttenuationRule)
{
    // One voice at this level reaches the output unchanged at full gain, so the near side can be
    // compared with it directly.
    const int16_t level = 20000;
    // Attenuations worked out by hand: 10000 - trunc(2000 log10(1000 (100 - |p|))).
    struct Case { int pan; double farGain; } cases[] = {
        {0, 1.0},                 // log10(100000) = 5: no attenuation
        {1, GainOf(9)},           // log10(99000) = 4.99564
        {50, GainOf(603)},        // log10(50000) = 4.69897: about 0.4995
        {-50, GainOf(603)},
        {90, GainOf(2000)},       // log10(10000) = 4: exactly 0.1
        {-90, GainOf(2000)},
        {99, GainOf(4000)},       // log10(1000) = 3: exactly 0.01
        {100, 0.0},               // log10(0): silent
        {-100, 0.0},
        {150, 0.0},               // clamped to 100
        {-1000, 0.0},             // clamped to -100
    };
    // For pan 50, 2000 * 4.69897 is 9397.94, cut to 9397, and 10000 - 9397 leaves 603 hundredths
    // of a dB.
    EXPECT_NEAR(GainOf(603), 0.4995, 0.0001);   // the table's arithmetic itself
    for (const Case& c : cases) {
        SCOPED_TRACE("pan " + std::to_string(c.pan));
        ASSERT_TRUE(kit::SoundSetPcm(0, Constant(1000, level), 1, MIX_RATE));
        SoundSetPan(0, c.pan);
        SoundPlay(0);
        std::vector<int16_t> out = Render(100);
        double expectFar = level * c.farGain;
        // A positive pan moves the sound right and so lowers the left side; a negative one lowers
        // the right. At 0 both stay at `level`.
        double expectLeft = c.pan > 0 ? expectFar : level, expectRight = c.pan < 0 ? expectFar : level;
        for (int i = 0; i < 100; i += 33) {
            EXPECT_NEAR(out[2 * i], expectLeft, 1.0);
            EXPECT_NEAR(out[2 * i + 1], expectRight, 1.0);
        }
    }
}

TEST_F(Mixer, PanAppliesToEachSideOfAStereoSound)
{
    std::vector<int16_t> pcm;
    for (int i = 0; i < 500; i++) {
        pcm.push_back(10000);
        pcm.push_back(-6000);
    }
    ASSERT_TRUE(kit::SoundSetPcm(1, pcm, 2, MIX_RATE));
    SoundSetPan(1, 90);                   // left lowered to 0.1
    SoundPlay(1);
    std::vector<int16_t> out = Render(10);
    EXPECT_NEAR(out[0], 1000, 1);
    // The right side keeps its value and its sign, so the two channels are neither mixed together
    // nor swapped.
    EXPECT_EQ(out[1], -6000);
}

TEST_F(Mixer, RatesOutsideTheRangeLeaveTheRateAsItWas)
{
    const int length = 1000, before = 22050;
    struct Case { int hz; bool taken; } cases[] = {
        {99, false}, {100, true}, {101, true}, {44100, true}, {100000, true},
        {100001, false}, {0, false}, {-22050, false}, {1000000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("rate " + std::to_string(c.hz));
        ASSERT_TRUE(kit::SoundSetPcm(4, Constant(length, 7000), 1, MIX_RATE));
        // A rate other than the recording's own is set first, so that a refused call can be told
        // from a reset: keeping 22050 gives 2000 frames, while falling back to MIX_RATE would give
        // 1000.
        SoundSetFrequency(4, before);
        SoundSetFrequency(4, c.hz);
        SoundPlay(4);
        int rate = c.taken ? c.hz : before;
        double expected = std::ceil((double)length * MIX_RATE / rate);
        // The limit must exceed the slowest case: at 100 Hz the 1000 samples last 441000 frames,
        // below the 500000 allowed.
        EXPECT_NEAR(FramesUntilSilence(length * 500), expected, 1.0);
    }
}

TEST_F(Mixer, TheDefaultRateIsTheRecordingsOwn)
{
    // Frames are 441 * MIX_RATE / ownRate, rounded up: 11025 Hz gives 1764, and 88200 Hz gives
    // 220.5, so 221.
    struct Case { int ownRate; int frames; } cases[] = {
        {MIX_RATE, 441}, {11025, 1764}, {88200, 221}, {8000, 2432},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("own rate " + std::to_string(c.ownRate));
        ASSERT_TRUE(kit::SoundSetPcm(2, Constant(441, -9000), 1, c.ownRate));
        SoundPlay(2);
        EXPECT_NEAR(FramesUntilSilence(100000), c.frames, 1);
    }
}

TEST_F(Mixer, TwiceItsOwnRateEndsInHalfTheSamples)
{
    const int length = 4410;
    ASSERT_TRUE(kit::SoundSetPcm(0, Constant(length, 5000), 1, MIX_RATE));
    SoundPlay(0);
    EXPECT_EQ(FramesUntilSilence(10 * length), length);
    // Set between two plays, with no new PCM: the slot keeps its sound after the voice has ended,
    // and the next play takes the new rate.
    SoundSetFrequency(0, 2 * MIX_RATE);
    SoundPlay(0);
    EXPECT_EQ(FramesUntilSilence(10 * length), length / 2);
}

TEST_F(Mixer, ResamplesByLinearInterpolation)
{
    std::vector<int16_t> ramp;
    for (int i = 0; i < 100; i++)
        ramp.push_back((int16_t)(100 * i - 3000));
    ASSERT_TRUE(kit::SoundSetPcm(3, ramp, 1, MIX_RATE / 2));   // each sample lasts two output frames
    SoundPlay(3);
    // 150 frames use only about 75 of the 100 samples, so the end of the ramp does not enter into
    // it.
    std::vector<int16_t> out = Render(150);
    for (int i = 0; i < 150; i++) {
        // Frame 0 is -3000, frame 1 is -2950, halfway to the second sample, and frame 2 is -2900,
        // that sample itself.
        int expected = -3000 + 50 * i;        // halfway frames fall between two samples
        ASSERT_EQ(out[2 * i], expected) << "frame " << i;
        ASSERT_EQ(out[2 * i + 1], expected) << "frame " << i;
    }
}

TEST_F(Mixer, AVoiceEndsAtItsLastSampleAndStaysEnded)
{
    std::vector<int16_t> pcm = {1000, 2000, 3000, 4000, 5000};
    ASSERT_TRUE(kit::SoundSetPcm(6, pcm, 1, MIX_RATE));
    SoundPlay(6);
    std::vector<int16_t> out = Render(8);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(out[2 * i], i < 5 ? pcm[i] : 0) << "frame " << i;
    EXPECT_FALSE(kit::VoicePlaying(6));
    std::vector<int16_t> later = Render(100);
    EXPECT_EQ(later, std::vector<int16_t>(200, 0));
}

TEST_F(Mixer, TwoSlotsSoundTogetherAndStopSilencesOnlyItsOwn)
{
    ASSERT_TRUE(kit::SoundSetPcm(0, Constant(10000, 3000), 1, MIX_RATE));
    ASSERT_TRUE(kit::SoundSetPcm(1, Constant(10000, 5000), 1, MIX_RATE));
    SoundPlay(0);
    SoundPlay(1);
    // Index 8 is the left side of frame 4: 3000 + 5000.
    EXPECT_EQ(Render(10)[8], 8000);
    SoundStop(0);
    EXPECT_FALSE(kit::VoicePlaying(0));
    EXPECT_TRUE(kit::VoicePlaying(1));
    std::vector<int16_t> out = Render(10);
    EXPECT_EQ(out[0], 5000);
    EXPECT_EQ(out[19], 5000);
    SoundStop(1);
    EXPECT_EQ(Render(10), std::vector<int16_t>(20, 0));
}

TEST_F(Mixer, PlayRestartsOnlyItsOwnSlot)
{
    std::vector<int16_t> ramp;
    for (int i = 0; i < 2000; i++)
        ramp.push_back((int16_t)(100 + 10 * i));
    ASSERT_TRUE(kit::SoundSetPcm(0, ramp, 1, MIX_RATE));
    ASSERT_TRUE(kit::SoundSetPcm(1, ramp, 1, MIX_RATE));
    SoundPlay(0);
    // The output is dropped; the call only moves slot 0 on by 300 frames.
    Render(300);
    SoundPlay(1);                         // slot 1 starts; slot 0 carries on at frame 300
    std::vector<int16_t> out = Render(2);
    EXPECT_EQ(out[0], ramp[300] + ramp[0]);
    EXPECT_EQ(out[2], ramp[301] + ramp[1]);
    SoundPlay(0);                         // slot 0 again from its start; slot 1 at frame 2
    out = Render(1);
    // 100 + 120 = 220: slot 1 has played two frames, and restarting slot 0 has not moved it.
    EXPECT_EQ(out[0], ramp[0] + ramp[2]);
}

// Four loud voices together would clip; the limiter turns the sum down to its ceiling instead,
// on either side of zero, and the voices stay in proportion.
TEST_F(Mixer, AHotSumIsTurnedDownNotClipped)
{
    for (int n : {0, 1, 2, 3})
        ASSERT_TRUE(kit::SoundSetPcm(n, Constant(100, n < 2 ? 30000 : -30000), 1, MIX_RATE));
    SoundPlay(0);
    SoundPlay(1);
    EXPECT_EQ(Render(1)[0], (int16_t)LIMIT_CEILING);
    SoundStop(0);
    SoundStop(1);
    SoundPlay(2);
    SoundPlay(3);
    // The left sum is -60000 and the right -30000. One gain serves both sides, so when the left is
    // brought to the ceiling the right lands at half of it, though it would have fitted alone.
    SoundSetPan(3, -100);                 // right: one voice, left: two
    std::vector<int16_t> out = Render(1);
    EXPECT_EQ(out[0], (int16_t)-LIMIT_CEILING);
    EXPECT_NEAR(out[1], -LIMIT_CEILING / 2, 1);
}

// The cut a hot moment leaves is the show's alone: the next kit starts at full gain.
TEST_F(Mixer, ShutdownRestoresFullGain)
{
    ASSERT_TRUE(kit::SoundSetPcm(0, Constant(100, 32000), 1, MIX_RATE));
    ASSERT_TRUE(kit::SoundSetPcm(1, Constant(100, 32000), 1, MIX_RATE));
    SoundPlay(0);
    SoundPlay(1);
    EXPECT_EQ(Render(1)[0], (int16_t)LIMIT_CEILING);
    kit::SoundShutdown();
    ASSERT_EQ(SoundInit(), 1);
    ASSERT_TRUE(kit::SoundSetPcm(0, Constant(100, 20000), 1, MIX_RATE));
    SoundPlay(0);
    // 20000 needs no limiting, so a lower value would mean that the cut made for the sum of 64000
    // had outlived the shutdown.
    EXPECT_EQ(Render(1)[0], 20000);
}

TEST_F(Mixer, EmptyAndNegativeSlotsDoNothing)
{
    EXPECT_EQ(Render(MIX_FRAMES_PER_PRESENT), std::vector<int16_t>(2 * MIX_FRAMES_PER_PRESENT, 0));
    ASSERT_TRUE(kit::SoundSetPcm(0, Constant(5000, 4000), 1, MIX_RATE));
    // Slot 0 plays throughout as a witness: a pan, rate or stop that strayed from a bad slot would
    // change its 4000 on one side or both.
    SoundPlay(0);
    for (int n : {5, 10, -1, -100}) {
        SoundSetPan(n, 100);
        SoundSetFrequency(n, 1000);
        SoundPlay(n);
        SoundStop(n);
        EXPECT_FALSE(kit::SoundSlotFilled(n)) << "slot " << n;
    }
    std::vector<int16_t> out = Render(50);
    EXPECT_EQ(out, std::vector<int16_t>(100, 4000));
    EXPECT_FALSE(kit::SoundSetPcm(-1, Constant(10, 1), 1, MIX_RATE));
}

TEST_F(Mixer, ANewSoundInASlotStartsCentredAtItsOwnRate)
{
    ASSERT_TRUE(kit::SoundSetPcm(7, Constant(100, 1000), 1, MIX_RATE));
    SoundSetPan(7, -100);
    SoundSetFrequency(7, 1000);
    // Refilling the slot must drop both settings: the old pan would silence the right side, and
    // the old rate would stretch 100 samples to 4410 frames.
    ASSERT_TRUE(kit::SoundSetPcm(7, Constant(100, 2000), 1, MIX_RATE));
    SoundPlay(7);
    std::vector<int16_t> out = Render(1);
    EXPECT_EQ(out[0], 2000);
    EXPECT_EQ(out[1], 2000);
    // One of the 100 frames was already rendered above.
    EXPECT_EQ(FramesUntilSilence(1000), 99);
}

TEST_F(Mixer, ShutdownEmptiesEverySlot)
{
    ASSERT_TRUE(kit::SoundSetPcm(0, Constant(5000, 4000), 1, MIX_RATE));
    SoundPlay(0);
    kit::SoundShutdown();
    EXPECT_FALSE(kit::SoundSlotFilled(0));
    // With no SoundInit since the shutdown, play must do nothing and the mix must still write
    // silence. TearDown then shuts the sound down a second time, so SoundShutdown has to bear
    // being repeated.
    SoundPlay(0);
    EXPECT_EQ(Render(10), std::vector<int16_t>(20, 0));
}
