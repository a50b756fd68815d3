// Sound slots on Ogg Vorbis files of the shapes a careless hand may leave: 3 to 8
// channels mixed down to stereo by the Vorbis channel order, chained files whose links
// change rate or channel count refused, and bytes after the last page left alone.
// The multichannel and chained files are made by tests/fixtures/fetch-ogg-layouts.sh.
#include "helpers/fixtures.h"
#include "kit/internal/groups.h"
#include "kit/internal/mixer.h"
#include "kit/sound.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string LayoutPath(const std::string& name) { return FixturePath("ogg-layouts/" + name); }

class SoundLayouts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(ReadFileBytes(LayoutPath("ch6.ogg")).empty())
            << "Ogg layout fixtures missing: run tests/fetch-fixtures.sh";
        kit::OffscreenBegin(kit::OffscreenOptions());
        ASSERT_EQ(SoundInit(), 1);
    }
    void TearDown() override
    {
        kit::SoundShutdown();
        kit::OffscreenEnd();
    }
};

// The amplitude of one frequency in one channel of interleaved samples (Goertzel),
// over a stretch clear of the encoder's start and end.
double Amplitude(const std::vector<int16_t>& pcm, int channels, int channel, double hz, int rate)
{
    const size_t first = 4000, count = 22050;
    double w = 2 * M_PI * hz / rate, c = 2 * std::cos(w), a = 0, b = 0;
    for (size_t i = first; i < first + count; i++) {
        double next = pcm[i * (size_t)channels + (size_t)channel] + c * a - b;
        b = a;
        a = next;
    }
    return std::sqrt(std::max(0.0, a * a + b * b - c * a * b)) * 2 / (double)count;
}

// Where each speaker of the Vorbis order goes in a stereo mix: the fronts to their own
// side, the centre and rear centre to both at -3 dB, the surrounds and rears to their
// own side at -3 dB, the LFE nowhere.
struct Speaker {
    double left, right;
};
const Speaker FL{1, 0}, FR{0, 1}, C{M_SQRT1_2, M_SQRT1_2}, SL{M_SQRT1_2, 0}, SR{0, M_SQRT1_2}, LFE{0, 0};

struct Layout {
    int channels;
    std::vector<Speaker> speakers;        // in the file's channel order
};
const Layout layouts[] = {
    {3, {FL, C, FR}},
    {4, {FL, FR, SL, SR}},
    {5, {FL, C, FR, SL, SR}},
    {6, {FL, C, FR, SL, SR, LFE}},
    {7, {FL, C, FR, SL, SR, C, LFE}},
    {8, {FL, C, FR, SL, SR, SL, SR, LFE}},
};

// The fixture's tone in channel k: 250 (k + 1) Hz, the LFE 100 Hz; each at 0.4 of full scale.
double ToneOf(int channels, int k) { return channels >= 6 && k == channels - 1 ? 100.0 : 250.0 * (k + 1); }

} // namespace

class SoundDownMix : public SoundLayouts, public ::testing::WithParamInterface<Layout> {};

TEST_P(SoundDownMix, EachChannelLandsWhereItsSpeakerStandsAndNothingClips)
{
    const Layout& layout = GetParam();
    ASSERT_EQ(SoundLoadFile(0, LayoutPath("ch" + std::to_string(layout.channels) + ".ogg").c_str()), 1);
    std::vector<int16_t> pcm;
    int channels = 0, rate = 0;
    ASSERT_TRUE(kit::SoundSlotPcm(0, &pcm, &channels, &rate));
    ASSERT_EQ(channels, 2);
    ASSERT_EQ(rate, 44100);
    EXPECT_NEAR((double)pcm.size() / 2, 44100.0, 64.0) << "one second, every frame kept";

    // Each side is scaled by the total of its weights, so that all channels at full scale
    // together cannot clip.
    double total = 0;
    for (const Speaker& s : layout.speakers)
        total += s.left;
    const double source = 0.4 * 32767;
    for (int k = 0; k < layout.channels; k++) {
        SCOPED_TRACE("channel " + std::to_string(k));
        double hz = ToneOf(layout.channels, k);
        const Speaker& s = layout.speakers[(size_t)k];
        double left = Amplitude(pcm, 2, 0, hz, rate), right = Amplitude(pcm, 2, 1, hz, rate);
        EXPECT_NEAR(left, source * s.left / total, 0.06 * source / total + 40) << hz << " Hz on the left";
        EXPECT_NEAR(right, source * s.right / total, 0.06 * source / total + 40) << hz << " Hz on the right";
    }
    int16_t peak = 0;
    for (int16_t v : pcm)
        peak = std::max<int16_t>(peak, (int16_t)std::abs(v));
    EXPECT_LT(peak, 32767) << "the mix reached full scale";
}

INSTANTIATE_TEST_SUITE_P(Channels, SoundDownMix, ::testing::ValuesIn(layouts),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                             return std::to_string(info.param.channels) + "ch";
                         });

TEST_F(SoundLayouts, ChainedLinksMustAgreeOnRateAndChannels)
{
    struct Case {
        const char* file;
        bool loads;
        int channels;
        double seconds;                   // of a loaded file: both links
    } cases[] = {
        {"chained-rate.ogg", false, 0, 0},     // 22,050 Hz then 44,100 Hz: one would play at the wrong speed
        {"chained-channels.ogg", false, 0, 0}, // mono then stereo
        {"chained-same.ogg", true, 1, 1.5},    // two mono links at one rate play one after the other
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(SoundLoadFile(1, LayoutPath(c.file).c_str()), c.loads ? 1 : 0);
        EXPECT_EQ(kit::SoundSlotFilled(1), c.loads);
        if (!c.loads)
            continue;
        std::vector<int16_t> pcm;
        int channels = 0, rate = 0;
        ASSERT_TRUE(kit::SoundSlotPcm(1, &pcm, &channels, &rate));
        EXPECT_EQ(channels, c.channels);
        EXPECT_NEAR((double)pcm.size() / channels / rate, c.seconds, 0.01);
        // The first half second is the first link's 440 Hz, the rest the second's 660 Hz.
        EXPECT_GT(Amplitude(pcm, 1, 0, 440, rate), 1000.0);
        ASSERT_GT(pcm.size(), 60000u);
        std::vector<int16_t> second(pcm.begin() + 30000, pcm.end());
        EXPECT_GT(Amplitude(second, 1, 0, 660, rate), 1000.0);
    }
}

TEST_F(SoundLayouts, BytesAfterTheLastPageAreLeftAlone)
{
    std::vector<unsigned char> whole = ReadFileBytes(FixturePath("audio/bell.ogg"));
    ASSERT_FALSE(whole.empty()) << "audio fixtures missing: run tests/fetch-fixtures.sh";
    std::string dir = MakeTempDir("ogg-trailing");
    ASSERT_TRUE(WriteFileBytes(dir + "/whole.ogg", whole));
    ASSERT_EQ(SoundLoadFile(2, (dir + "/whole.ogg").c_str()), 1);
    std::vector<int16_t> plain;
    int channels = 0, rate = 0;
    ASSERT_TRUE(kit::SoundSlotPcm(2, &plain, &channels, &rate));

    std::vector<unsigned char> tag(128, ' ');
    std::memcpy(tag.data(), "TAGbell", 7);
    std::vector<unsigned char> junk(300), longJunk(70000);
    for (size_t i = 0; i < junk.size(); i++)
        junk[i] = (unsigned char)(i * 37);
    for (size_t i = 0; i < longJunk.size(); i++)
        longJunk[i] = (unsigned char)(i * 101 + 7);
    std::memcpy(longJunk.data() + 5000, "OggS", 4);   // a capture pattern that starts no page
    struct Case {
        const char* what;
        std::vector<unsigned char> tail;
    } cases[] = {
        {"a tag", tag}, {"300 stray bytes", junk}, {"more stray bytes than a page holds", longJunk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> longer = whole;
        longer.insert(longer.end(), c.tail.begin(), c.tail.end());
        ASSERT_TRUE(WriteFileBytes(dir + "/longer.ogg", longer));
        ASSERT_EQ(SoundLoadFile(3, (dir + "/longer.ogg").c_str()), 1);
        std::vector<int16_t> pcm;
        ASSERT_TRUE(kit::SoundSlotPcm(3, &pcm, &channels, &rate));
        EXPECT_TRUE(pcm == plain) << "the same samples as the file alone";
    }
    // Still refused: the same file cut inside its last page, even with bytes after the cut.
    std::vector<unsigned char> cut(whole.begin(), whole.end() - 200);
    ASSERT_TRUE(WriteFileBytes(dir + "/cut.ogg", cut));
    EXPECT_EQ(SoundLoadFile(4, (dir + "/cut.ogg").c_str()), 0);
    cut.insert(cut.end(), junk.begin(), junk.end());
    ASSERT_TRUE(WriteFileBytes(dir + "/cut-junk.ogg", cut));
    EXPECT_EQ(SoundLoadFile(4, (dir + "/cut-junk.ogg").c_str()), 0);
    EXPECT_FALSE(kit::SoundSlotFilled(4));
}
