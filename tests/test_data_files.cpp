// The show's own data files in data/, through the kit as the show loads them: the
// soundtrack loads, plays and loops; the three sounds decode at their native rates and
// lengths with clean edges; the 121 pattern pictures keep to the eight spark colours,
// the field and the spark limits, and build the table cell for cell.
#include "effects/burst_patterns.h"
#include "helpers/fixtures.h"
#include "helpers/loudness.h"
#include "helpers/show_run.h"
#include "kit/internal/groups.h"
#include "kit/kit.h"
#include "kit/internal/mixer.h"
#include "kit/music.h"
#include "kit/offscreen.h"
#include "kit/sound.h"
#include "show/state.h"
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>
#include <tremor/ivorbisfile.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

std::string DataPath(const std::string& name) { return SourcePath("data/" + name); }

// ---------------------------------------------------------------- the soundtrack

class Soundtrack : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Offscreen mode begins before sound and music start and ends after both are shut down, so
        // their whole life falls inside it.
        kit::OffscreenBegin(kit::OffscreenOptions{});
        ASSERT_NE(SoundInit(), 0);
        ASSERT_NE(MusicInit(), 0);
    }
    void TearDown() override
    {
        kit::SoundShutdown();
        kit::MusicShutdown();
        kit::OffscreenEnd();
    }
};

// Mixes `seconds` of audio in present-sized pieces, as the frame loop does.
std::vector<int16_t> Mix(double seconds)
{
    // A fraction of a frame is dropped. Each frame takes two samples, left and right, hence the
    // factor 2 in the size and the write offset; the last piece is cut to the frames that remain,
    // so the mixer never writes past the buffer.
    int frames = (int)(seconds * MIX_RATE);
    std::vector<int16_t> out(2 * (size_t)frames);
    for (int done = 0; done < frames; done += MIX_FRAMES_PER_PRESENT)
        kit::MixRender(out.data() + 2 * done, std::min(MIX_FRAMES_PER_PRESENT, frames - done));
    return out;
}

// Level of samples from up to but not including to, as a fraction of full scale; an empty stretch
// gives 0. The indices count single samples of the interleaved mix, not frames, and must lie
// inside it.
double Rms(const std::vector<int16_t>& s, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; i++)
        sum += (double)s[i] * s[i];
    return to > from ? std::sqrt(sum / (double)(to - from)) / 32768.0 : 0.0;
}

// A module that fails to load leaves the zeros in place, so the lower bounds in the tests fail,
// while the log still holds what was said about it.
struct ModuleInfo {
    double seconds = 0;
    int channels = 0, instruments = 0, orders = 0;
    std::vector<std::string> log;        // everything libopenmpt said while loading
};

void CollectLog(const char* message, void* user)
{
    // The user pointer is the ModuleInfo that InspectModule passed in. A std::string can't be
    // built from a null message, so that is logged as an empty line.
    static_cast<ModuleInfo*>(user)->log.push_back(message ? message : "");
}

ModuleInfo InspectModule(const std::vector<unsigned char>& bytes)
{
    ModuleInfo info;
    // The module gets a pointer to info for its log, so it is destroyed before info goes out of
    // scope.
    openmpt_module* mod = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), CollectLog, &info,
                                                             nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!mod)
        return info;
    info.seconds = openmpt_module_get_duration_seconds(mod);
    info.channels = openmpt_module_get_num_channels(mod);
    info.instruments = openmpt_module_get_num_instruments(mod);
    info.orders = openmpt_module_get_num_orders(mod);
    openmpt_module_destroy(mod);
    return info;
}

TEST_F(Soundtrack, IsAnXmModuleOfTheRightShape)
{
    std::vector<unsigned char> bytes = ReadFileBytes(DataPath("music.xm"));
    // The header fields read below reach up to byte 67, so a shorter file must stop the test here.
    ASSERT_GT(bytes.size(), 80u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 17), "Extended Module: ");
    EXPECT_EQ(bytes[37], 0x1A);
    // XM stores its numbers low byte first: the bytes 04 01 read as version 0x0104.
    EXPECT_EQ(bytes[58] | (bytes[59] << 8), 0x0104);
    ModuleInfo info = InspectModule(bytes);
    EXPECT_GE(info.channels, 6);
    EXPECT_LE(info.channels, 8);
    EXPECT_GE(info.instruments, 5);
    EXPECT_GE(info.seconds, 90.0);
    EXPECT_LE(info.seconds, 180.0);
    // The restart position is a 16-bit order index counted from 0, so with 30 orders the highest
    // valid value is 29.
    int restart = bytes[66] | (bytes[67] << 8);
    EXPECT_LT(restart, info.orders) << "the restart position must name an order of the song";
    // The newline added to each entry makes even an empty message break the comparison with "".
    std::string said;
    for (const std::string& line : info.log)
        said += line + "\n";
    EXPECT_EQ(said, "") << "libopenmpt had something to say about the module";
}

// The song played forever leaves its last order for the restart position, not the start.
TEST_F(Soundtrack, LoopsBackThroughItsRestartPosition)
{
    std::vector<unsigned char> bytes = ReadFileBytes(DataPath("music.xm"));
    ASSERT_GT(bytes.size(), 80u);
    int restart = bytes[66] | (bytes[67] << 8);
    openmpt_module* mod = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(mod, nullptr);
    // A count of -1 repeats forever. Without it the read returns 0 frames at the end of the song
    // and the assert in the loop fails.
    openmpt_module_set_repeat_count(mod, -1);
    double length = openmpt_module_get_duration_seconds(mod);
    int orders = openmpt_module_get_num_orders(mod);
    std::vector<int16_t> block(2 * 4410);
    int lastOrder = -1, orderAfterEnd = -1;
    double played = 0;
    while (played < length + 1.0) {
        size_t got = openmpt_module_read_interleaved_stereo(mod, MIX_RATE, 4410, block.data());
        ASSERT_GT(got, 0u) << "the module stopped instead of looping";
        played += (double)got / MIX_RATE;
        int order = openmpt_module_get_current_order(mod);
        // Half a second on either side of the end is ignored, as a block there may straddle the
        // jump. For a 120 s song, lastOrder is last set before 119.5 s and orderAfterEnd from
        // 120.5 s until the loop stops at about 121 s. The restart order must therefore last
        // longer than a second, or the order after it would be recorded.
        if (played < length - 0.5)
            lastOrder = order;
        else if (played > length + 0.5)
            orderAfterEnd = order;
    }
    openmpt_module_destroy(mod);
    EXPECT_EQ(lastOrder, orders - 1) << "the song runs to its last order";
    EXPECT_EQ(orderAfterEnd, restart);
    // With a restart position of 0 the check above would also pass for a song that starts over
    // from the beginning.
    EXPECT_GT(restart, 0) << "the intro is heard once, the loop skips it";
}

TEST_F(Soundtrack, PlaysThroughTheKitWithoutClippingOrSilence)
{
    // Capture covers the load alone, so a warning printed there fails the test without swallowing
    // later output.
    testing::internal::CaptureStderr();
    ASSERT_NE(MusicLoadFile(1, DataPath("music.xm").c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    MusicPlay(1);
    ModuleInfo info = InspectModule(ReadFileBytes(DataPath("music.xm")));
    ASSERT_GT(info.seconds, 0.0);
    // The whole song and ten seconds of its second time round.
    std::vector<int16_t> mix = Mix(info.seconds + 10.0);
    // A mix that runs out of range and is limited to 16 bits ends up on one of these two values,
    // so touching either counts as clipping.
    size_t clipped = 0;
    for (int16_t s : mix)
        clipped += (s == 32767 || s == -32768);
    EXPECT_EQ(clipped, 0u);
    double whole = Rms(mix, 0, mix.size());
    // The two bounds are -24 dBFS, about 0.063 of full scale, and -10 dBFS, about 0.316.
    EXPECT_GT(whole, std::pow(10.0, -24.0 / 20.0)) << "rms " << 20 * std::log10(whole) << " dBFS";
    EXPECT_LT(whole, std::pow(10.0, -10.0 / 20.0)) << "rms " << 20 * std::log10(whole) << " dBFS";
    // No second of it falls silent, across the loop as well.
    size_t second = 2 * (size_t)MIX_RATE;
    // Steps through whole seconds of interleaved stereo; a leftover part of a second at the end is
    // not measured. The floor of 0.005 is about -46 dBFS.
    for (size_t from = 0; from + second <= mix.size(); from += second)
        EXPECT_GT(Rms(mix, from, from + second), 0.005) << "silent near " << from / second << " s";
}

// ---------------------------------------------------------------- the sound effects

struct SoundFile {
    // One row of the table below, and the parameter of both SoundFiles tests. The limits on length
    // are inclusive, and the measured peak may lie up to 1.2 dB from peakDb.
    const char* file;
    long rate;            // the native rate the show's playback rates were chosen for; 0: any
    double minSeconds, maxSeconds;
    double peakDb;        // where its loudest sample sits
};
const SoundFile soundFiles[] = {
    {"bang.ogg", 22050, 1.2, 1.8, -1.2},
    // Breath in a narrow band: its peaks stand well above its loudness, which sits under the bang's.
    {"silbido.ogg", 44100, 2.2, 2.8, -12.8},
    {"bang1.ogg", 0, 0.15, 0.5, -1.2},
    // The countdown's (--midnight): a soft tick each second, a chord at midnight.
    {"tick.ogg", 44100, 0.05, 0.3, -9.0},
    {"chime.ogg", 44100, 2.0, 3.5, -3.0},
};

// The defaults are what a caller sees when the file can't be opened or isn't Vorbis: no samples
// and a total of -1, which the tests' first asserts catch.
struct Decoded {
    long rate = 0;
    int channels = 0;
    long long total = -1;              // ov_pcm_total
    std::vector<int16_t> pcm;
};

Decoded DecodeOgg(const std::string& path)
{
    Decoded d;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return d;
    OggVorbis_File vf;
    // ov_open takes over the FILE only when it succeeds. On failure it must be closed here; after
    // success ov_clear closes it, and a second fclose would be an error.
    if (ov_open(f, &vf, nullptr, 0) != 0) {
        std::fclose(f);
        return d;
    }
    // The info belongs to vf, so rate and channels are copied out before ov_clear releases it.
    vorbis_info* vi = ov_info(&vf, -1);
    d.rate = vi->rate;
    d.channels = vi->channels;
    d.total = ov_pcm_total(&vf, -1);
    char buf[8192];
    int link = 0;
    long got;
    // Joins byte pairs low byte first: 0x34 0x12 gives 0x1234, and 0xFF 0xFF gives -1 after the
    // cast. The loop ends at the end of the stream and on a decoding error alike; an error then
    // shows as fewer samples than the total, which the length test compares.
    while ((got = ov_read(&vf, buf, sizeof buf, &link)) > 0)
        for (long i = 0; i + 1 < got; i += 2)
            d.pcm.push_back((int16_t)((unsigned char)buf[i] | ((unsigned char)buf[i + 1] << 8)));
    ov_clear(&vf);                     // closes the file
    return d;
}

// Zero crossings per second of a stretch: a rough pitch for a whistle.
double CrossingsPerSecond(const std::vector<int16_t>& s, size_t from, size_t to, long rate)
{
    // A steady tone crosses zero twice a cycle, so 1000 Hz gives about 2000. The test uses a ratio
    // of two such figures, where the factor cancels out. The range must not be empty, as its
    // length is the divisor.
    int n = 0;
    for (size_t i = from + 1; i < to; i++)
        n += (s[i - 1] < 0) != (s[i] < 0);
    return (double)n * rate / (double)(to - from);
}

// Unlike Rms, this stays in sample units, 0 to 32768, and cuts the range to the sound's length.
double SampleRms(const std::vector<int16_t>& s, size_t from, size_t to)
{
    double sum = 0;
    // Stretches are given in seconds and may run past the end, such as 2.0 to 2.35 s of a whistle
    // that may last just 2.2 s. A stretch wholly past the end gives 0.
    to = std::min(to, s.size());
    for (size_t i = from; i < to; i++)
        sum += (double)s[i] * s[i];
    return to > from ? std::sqrt(sum / (double)(to - from)) : 0.0;
}

// Keeps what lies below hz and passes a constant level unchanged, since the weights 1 - a and a
// add up to 1. At 500 Hz and a rate of 22050, a is about 0.867, so each new sample counts for
// about 13 percent. Callers apply it twice for a steeper cut.
std::vector<int16_t> OnePoleLowpass(const std::vector<int16_t>& s, double hz, long rate)
{
    double a = std::exp(-2 * M_PI * hz / (double)rate), y = 0;
    std::vector<int16_t> out(s.size());
    for (size_t i = 0; i < s.size(); i++) {
        // The running value stays a double, so rounding never feeds back into the filter. It is a
        // weighted mean of samples and 0, which keeps it within 16 bits for the cast below.
        y = (1 - a) * s[i] + a * y;
        out[i] = (int16_t)std::lrint(y);
    }
    return out;
}

class SoundFiles : public ::testing::TestWithParam<SoundFile> {};

TEST_P(SoundFiles, LoadIntoASlotAndDecodeMonoAtTheirRateAndLength)
{
    const SoundFile& sound = GetParam();
    // The kit's part is just to accept the file into slot 0. It is shut down again before the file
    // is decoded separately, which is where the figures come from.
    kit::OffscreenBegin(kit::OffscreenOptions{});
    ASSERT_NE(SoundInit(), 0);
    EXPECT_NE(SoundLoadFile(0, DataPath(sound.file).c_str()), 0);
    kit::SoundShutdown();
    kit::OffscreenEnd();

    Decoded d = DecodeOgg(DataPath(sound.file));
    ASSERT_GT(d.total, 0) << sound.file;
    EXPECT_EQ(d.channels, 1);
    // A rate of 0 in the table means any rate will do; bang1.ogg is such a row.
    if (sound.rate) {
        EXPECT_EQ(d.rate, sound.rate);
    }
    double seconds = (double)d.total / (double)d.rate;
    EXPECT_GE(seconds, sound.minSeconds);
    EXPECT_LE(seconds, sound.maxSeconds);
    // The total counts frames, which equals samples for a mono file. A shorter pcm means that
    // decoding broke off on the way.
    EXPECT_EQ((long long)d.pcm.size(), d.total);
}

TEST_P(SoundFiles, PeakAtItsLevelNoDcNoClickAtTheEdges)
{
    const SoundFile& sound = GetParam();
    Decoded d = DecodeOgg(DataPath(sound.file));
    // Also keeps the edge loop below in range: a millisecond is 44 samples at 44100 Hz, read from
    // both ends.
    ASSERT_GT(d.pcm.size(), 1000u) << sound.file;
    int peak = 0;
    double sum = 0;
    for (int16_t s : d.pcm) {
        // Widened to int first, because the absolute value of -32768 doesn't fit in 16 bits.
        peak = std::max(peak, std::abs((int)s));
        sum += s;
    }
    double peakDb = 20 * std::log10(peak / 32768.0);
    EXPECT_NEAR(peakDb, sound.peakDb, 1.2) << sound.file;
    // Caps the tolerance for the loud sounds: a peak meant for -1.2 dB could otherwise reach 0 dB,
    // full scale.
    EXPECT_LT(peakDb, -0.3);
    // The mean of the samples should be near 0. The limit of 0.002 of full scale is about 65
    // sample units.
    EXPECT_LT(std::fabs(sum / (double)d.pcm.size()) / 32768.0, 0.002) << "DC offset";
    // The first and last millisecond start and end near silence.
    size_t ms = (size_t)(d.rate / 1000);
    // The limit of 1200 is under 4 percent of full scale, low enough that playback starts and
    // stops without a loud jump.
    for (size_t i = 0; i < ms; i++) {
        EXPECT_LT(std::abs((int)d.pcm[i]), 1200) << "start, sample " << i;
        EXPECT_LT(std::abs((int)d.pcm[d.pcm.size() - 1 - i]), 1200) << "end, sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Data, SoundFiles, ::testing::ValuesIn(soundFiles),
                         [](const testing::TestParamInfo<SoundFile>& p) {
                             // The part before the dot names the test, since gtest allows no dots
                             // there. File names in the table must therefore differ before the dot
                             // and use letters, digits or underscores.
                             std::string n = p.param.file;
                             return n.substr(0, n.find('.'));
                         });

TEST(SoundCharacter, TheWhistleRisesAboutAnOctave)
{
    Decoded d = DecodeOgg(DataPath("silbido.ogg"));
    ASSERT_GT(d.pcm.size(), (size_t)d.rate * 2);
    // Two stretches of 0.3 s are compared, one starting 0.1 s in and one ending 0.1 s before the
    // end, which leaves out the outermost edges. The assert on two seconds above keeps them from
    // overlapping.
    size_t span = (size_t)(d.rate * 0.3);
    double early = CrossingsPerSecond(d.pcm, (size_t)(d.rate * 0.1), (size_t)(d.rate * 0.1) + span, d.rate);
    double late = CrossingsPerSecond(d.pcm, d.pcm.size() - span - (size_t)(d.rate * 0.1),
                                     d.pcm.size() - (size_t)(d.rate * 0.1), d.rate);
    // An octave is a ratio of 2, so 1.5 to 2.8 leaves room on both sides for a rough pitch taken
    // from noisy sound.
    EXPECT_GT(late / early, 1.5);
    EXPECT_LT(late / early, 2.8);
}

TEST(SoundCharacter, TheBangsAreLoudestAtTheStartAndDieAway)
{
    for (const char* file : {"bang.ogg", "bang1.ogg"}) {
        Decoded d = DecodeOgg(DataPath(file));
        ASSERT_GT(d.pcm.size(), 1000u) << file;
        size_t n = d.pcm.size();
        // Compares the first fifth with the last fifth; a factor of 10 in level is 20 dB.
        double first = SampleRms(d.pcm, 0, n / 5), last = SampleRms(d.pcm, n - n / 5, n);
        EXPECT_GT(first, 10 * last) << file;
    }
}

// A climbing rocket is heard, but the burst is the event: the whistle's loudest moment
// stays at least 3 LU under the bang's.
TEST(SoundCharacter, TheWhistleIsQuieterThanTheBang)
{
    Decoded whistle = DecodeOgg(DataPath("silbido.ogg")), bang = DecodeOgg(DataPath("bang.ogg"));
    ASSERT_GT(whistle.pcm.size(), 1000u);
    ASSERT_GT(bang.pcm.size(), 1000u);
    // Together the two checks leave a window: with the bang at -12 LUFS, the whistle must lie
    // above -22 and no higher than -15.
    double w = MomentaryMaxLufs(whistle.pcm, 1, whistle.rate), b = MomentaryMaxLufs(bang.pcm, 1, bang.rate);
    EXPECT_LE(w, b - 3.0) << "whistle " << w << " LUFS, bang " << b << " LUFS";
    EXPECT_GT(w, b - 10.0) << "but not lost under the music";
}

// Breath, not a test tone: it fades in, swells as the rocket climbs, and its level flickers
// from one 5 ms moment to the next as noise does.
TEST(SoundCharacter, TheWhistleIsBreathThatFadesInAndSwells)
{
    Decoded d = DecodeOgg(DataPath("silbido.ogg"));
    ASSERT_GT(d.pcm.size(), (size_t)d.rate * 2);
    // Turns seconds into sample indices, which works without a channel factor because the file is
    // mono.
    auto at = [&](double from, double to) { return SampleRms(d.pcm, (size_t)(from * d.rate), (size_t)(to * d.rate)); };
    EXPECT_LT(at(0.0, 0.1), 0.1 * at(1.0, 1.3)) << "fades in";
    EXPECT_LT(at(0.2, 0.3), 0.5 * at(1.0, 1.3)) << "fades in slowly";
    EXPECT_GT(at(2.0, 2.35), 1.25 * at(0.5, 0.8)) << "swells";
    std::vector<double> blocks;
    // Cuts one second into about 200 blocks of 5 ms and takes the level of each.
    for (double t = 1.0; t < 2.0; t += 0.005)
        blocks.push_back(at(t, t + 0.005));
    double mean = 0, var = 0;
    for (double v : blocks)
        mean += v / (double)blocks.size();
    for (double v : blocks)
        var += (v - mean) * (v - mean) / (double)blocks.size();
    // The deviation is divided by the mean, so the result tells how much the level wavers whatever
    // the loudness: 0.12 means a spread of 12 percent around the mean.
    EXPECT_GT(std::sqrt(var) / mean, 0.12) << "a steady tone's level would not flicker";
}

// The bang comes back from the distance: low and dull, a moment after the blast has died down.
TEST(SoundCharacter, TheBangHasADistantEcho)
{
    Decoded d = DecodeOgg(DataPath("bang.ogg"));
    ASSERT_GT(d.pcm.size(), (size_t)d.rate);
    // Two passes at 500 Hz leave mainly the low end, where the echo is looked for.
    std::vector<int16_t> low = OnePoleLowpass(OnePoleLowpass(d.pcm, 500.0, d.rate), 500.0, d.rate);
    auto at = [&](const std::vector<int16_t>& s, double from, double to) {
        return SampleRms(s, (size_t)(from * d.rate), (size_t)(to * d.rate));
    };
    // A blast that merely dies away would be weaker in the later window, a ratio below 1. A rise
    // of 1.2 times needs something new to arrive.
    EXPECT_GT(at(low, 0.31, 0.37), 1.2 * at(low, 0.24, 0.30)) << "the low end returns after 0.3 s";
    // At least 70 percent of the level in the echo's window must survive the lowpass, so little of
    // it may be high sound.
    EXPECT_GT(at(low, 0.31, 0.37), 0.7 * at(d.pcm, 0.31, 0.37)) << "and the return is dull";
}

// After the pop, the wine fizzes: many small bubbles high up, each a blip of its own.
TEST(SoundCharacter, ThePopFizzesWithBubbles)
{
    Decoded d = DecodeOgg(DataPath("bang1.ogg"));
    ASSERT_GT(d.pcm.size(), (size_t)d.rate / 4);
    size_t from = (size_t)(0.12 * d.rate), to = (size_t)(0.35 * d.rate);
    std::vector<int16_t> low = OnePoleLowpass(OnePoleLowpass(d.pcm, 2000.0, d.rate), 2000.0, d.rate);
    std::vector<int16_t> high(d.pcm.size());
    // Taking the low part away from the original leaves the high part, roughly what lies above
    // 2000 Hz.
    for (size_t i = 0; i < high.size(); i++)
        high[i] = (int16_t)(d.pcm[i] - low[i]);
    EXPECT_GT(SampleRms(high, from, to), 0.5 * SampleRms(d.pcm, from, to)) << "the fizz is high";
    // The floor is -60 dBFS, about 33 sample units.
    EXPECT_GT(SampleRms(d.pcm, from, to), 32768 * std::pow(10.0, -60 / 20.0)) << "and heard";
    // Bubbles: the 1 ms level of the high band jumps up and falls back again and again (a
    // fading hiss gives none of these jumps).
    size_t ms = (size_t)(d.rate / 1000);
    std::vector<double> level;
    // One level per millisecond. Should the sound end before 0.35 s, the slices past its end are
    // 0, and a 0 never counts as a blip below.
    for (size_t i = from; i + ms <= to; i += ms)
        level.push_back(SampleRms(high, i, i + ms));
    int blips = 0;
    // Starts at 3 and stops one short of the end, as each step looks three levels back and one
    // ahead.
    for (size_t i = 3; i + 1 < level.size(); i++) {
        // A blip is a local peak more than 1.6 times, about 4 dB, above the quietest of the three
        // levels before it. In 100, 90, 110, 170, 120 the 170 counts, as it passes 1.6 * 90 = 144;
        // a peak of 140 would not.
        double quietest = std::min({level[i - 3], level[i - 2], level[i - 1]});
        blips += level[i] >= level[i - 1] && level[i] >= level[i + 1] && level[i] > 1.6 * quietest;
    }
    EXPECT_GE(blips, 10);
}

// The share of a sound's energy below `hz`: its Fourier bins under hz (each by Goertzel's
// recurrence), summed through Parseval's theorem, over the energy of its samples.
double ShareBelow(const std::vector<int16_t>& s, long rate, double hz)
{
    double n = (double)s.size(), total = 0, below = 0;
    for (int16_t v : s)
        total += (double)v * v;
    for (size_t k = 0; (double)k * (double)rate / n < hz; k++) {
        double c = 2 * std::cos(2 * M_PI * (double)k / n), a = 0, b = 0;
        for (int16_t v : s) {
            double y = v + c * a - b;
            b = a;
            a = y;
        }
        below += (k == 0 ? 1 : 2) * (a * a + b * b - c * a * b) / n;   // the bin and its mirror
    }
    return total > 0 ? below / total : 0.0;
}

// Milliseconds from a sound's onset (its first millisecond within 30 dB of its loudest)
// to its first millisecond within 3 dB of the loudest.
double AttackMs(const std::vector<int16_t>& s, long rate)
{
    size_t ms = (size_t)(rate / 1000);
    std::vector<double> level;
    for (size_t i = 0; i + ms <= s.size(); i += ms)
        level.push_back(SampleRms(s, i, i + ms));
    double top = *std::max_element(level.begin(), level.end());
    size_t onset = 0, loud = 0;
    while (level[onset] < top * std::pow(10.0, -30 / 20.0))
        onset++;
    while (level[loud] < top * std::pow(10.0, -3 / 20.0))
        loud++;
    return (double)(loud - onset);
}

// A bang with body: much of its energy in the boom under 250 Hz, and still a burst that
// starts at once.
TEST(SoundCharacter, TheBangHasBodyAndASharpAttack)
{
    Decoded d = DecodeOgg(DataPath("bang.ogg"));
    ASSERT_GT(d.pcm.size(), (size_t)d.rate);
    EXPECT_GE(ShareBelow(d.pcm, d.rate, 250), 0.40) << "energy below 250 Hz";
    EXPECT_LE(AttackMs(d.pcm, d.rate), 3.0) << "ms to its loudest";
}

// The cork snaps: a fifth of the pop's energy above 2 kHz, over a hollow body that holds
// most of it below 1 kHz.
TEST(SoundCharacter, ThePopSnapsOverItsBody)
{
    Decoded d = DecodeOgg(DataPath("bang1.ogg"));
    ASSERT_GT(d.pcm.size(), (size_t)d.rate / 4);
    EXPECT_GE(1.0 - ShareBelow(d.pcm, d.rate, 2000), 0.20) << "energy above 2 kHz";
    EXPECT_GE(ShareBelow(d.pcm, d.rate, 1000), 0.50) << "energy below 1 kHz";
    EXPECT_LE(AttackMs(d.pcm, d.rate), 2.0) << "ms to its loudest";
}

// The swell is heard: played at each rocket's rate, the whistle is at its loudest within
// 1.5 s of the launch and before the burst stops it, for every rocket of the first minute.
TEST(SoundCharacter, EveryWhistleIsLoudestBeforeItsBurst)
{
    Decoded d = DecodeOgg(DataPath("silbido.ogg"));
    ASSERT_GT(d.pcm.size(), (size_t)d.rate * 2);
    size_t window = (size_t)d.rate / 10, step = (size_t)d.rate / 100, best = 0;
    double loudest = 0;
    for (size_t i = 0; i + window <= d.pcm.size(); i += step) {
        double level = SampleRms(d.pcm, i, i + window);
        if (level > loudest)
            loudest = level, best = i;
    }
    double loudestAt = (double)(best + window / 2) / (double)d.rate;   // s into the file

    ShowRunOptions o;
    o.escapeAt = 6933;                     // the fireworks' first minute
    o.keepCall = [](const kit::TraceEntry& e) { return e.call.compare(0, 5, "Sound") == 0; };
    ShowRun run = RunShowOffscreen(o);
    std::map<long long, long long> rate, launch;
    int whistles = 0;
    for (const kit::TraceEntry& e : run.calls) {
        long long slot = e.args.empty() ? -1 : Arg(e, 0);
        if (slot < 3 || slot > 5)
            continue;                      // the whistles' slots
        if (e.call == "SoundSetFrequency")
            rate[slot] = Arg(e, 1);
        else if (e.call == "SoundPlay")
            launch[slot] = e.frame;
        else if (e.call == "SoundStop" && launch.count(slot) && rate.count(slot)) {
            double flight = (double)(e.frame - launch[slot]) / 75.0;
            double at = loudestAt * (double)d.rate / (double)rate[slot];   // s after the launch
            EXPECT_LT(at, 1.5) << "at " << rate[slot] << " Hz";
            EXPECT_LT(at, flight) << "at " << rate[slot] << " Hz, burst after " << flight << " s";
            launch.erase(slot);
            whistles++;
        }
    }
    EXPECT_GE(whistles, 40);
}

// ---------------------------------------------------------------- the burst patterns

const uint8_t sparkRgb[8][3] = {
    {0, 0, 255}, {255, 0, 0}, {255, 0, 255}, {0, 255, 0},
    {0, 255, 255}, {255, 255, 0}, {255, 130, 0}, {255, 255, 255},
};

// What ReadPattern finds in one picture. Sparks and foreign pixels are counted apart, so together
// they make up the non-black pixels.
struct PatternFile {
    std::vector<unsigned char> bytes;
    kit::Image image;
    int sparks = 0;                    // non-black pixels
    std::set<int> colours;             // indices into sparkRgb
    int foreign = 0;                   // pixels of any other colour
};

PatternFile ReadPattern(int n)
{
    PatternFile p;
    p.bytes = ReadFileBytes(DataPath("mess" + std::to_string(n) + ".png"));
    // A missing or undecodable file returns early with no sparks and no colours; the tests that
    // need a picture assert on its width first.
    if (p.bytes.empty() || !kit::DecodeImage(p.bytes.data(), p.bytes.size(), &p.image))
        return p;
    for (size_t i = 0; i + 2 < p.image.rgb.size(); i += 3) {
        const uint8_t* px = &p.image.rgb[i];
        // Black is an empty cell of the field and counts neither as a spark nor as foreign.
        if (px[0] == 0 && px[1] == 0 && px[2] == 0)
            continue;
        int match = -1;
        // The match is exact in all three channels, so a shade one step off, as smoothing would
        // leave, is foreign.
        for (int c = 0; c < 8; c++)
            if (std::memcmp(px, sparkRgb[c], 3) == 0)
                match = c;
        if (match < 0)
            p.foreign++;
        else {
            p.sparks++;
            p.colours.insert(match);
        }
    }
    return p;
}

// The PNG's own header and chunk list: colour type, interlace, any transparency chunk.
struct PngLayout {
    // The -1 stays when the bytes aren't a PNG, and neither check on the layout accepts it.
    int colourType = -1, interlace = -1;
    bool hasTrns = false;
};

PngLayout ReadPngLayout(const std::vector<unsigned char>& b)
{
    PngLayout l;
    // The signature takes 8 bytes and the header chunk 25: length 4, type 4, data 13 and checksum
    // 4. With 33 bytes present, the fixed offsets below are in range.
    if (b.size() < 33 || std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) != 0)
        return l;
    // The header's data starts at byte 16; width, height and bit depth take 9 bytes, which puts
    // the colour type at 25 and the interlace method at 28.
    l.colourType = b[25];
    l.interlace = b[28];
    for (size_t at = 8; at + 8 <= b.size();) {
        // PNG lengths are stored high byte first: 00 00 00 0D is 13.
        size_t len = ((size_t)b[at] << 24) | ((size_t)b[at + 1] << 16) | ((size_t)b[at + 2] << 8) | b[at + 3];
        if (std::memcmp(&b[at + 4], "tRNS", 4) == 0)
            l.hasTrns = true;
        // The 12 covers the length, type and checksum around the data, so the header chunk at 8
        // leads to 8 + 12 + 13 = 33. Each step moves on by at least 12, so the loop ends even for
        // empty chunks.
        at += 12 + len;
    }
    return l;
}

class PatternFiles : public ::testing::TestWithParam<int> {};

TEST_P(PatternFiles, KeepToTheSparkColoursTheFieldAndTheSparkLimits)
{
    int n = GetParam();
    PatternFile p = ReadPattern(n);
    // Stops here for a picture that failed to decode, since a width of 0 would pass the upper
    // limits below.
    ASSERT_GT(p.image.width, 0) << "mess" << n << ".png does not decode";
    EXPECT_LE(p.image.width, PATTERN_COLUMNS);
    EXPECT_LE(p.image.height, PATTERN_ROWS);
    EXPECT_EQ(p.foreign, 0) << "pixels outside the nine colours";
    EXPECT_GE(p.sparks, 20);
    EXPECT_LE(p.sparks, 511) << "a burst holds at most 511 sparks";
    PngLayout layout = ReadPngLayout(p.bytes);
    // Type 2 is RGB and 3 is palette; types 4 and 6 carry alpha. Either accepted type can still
    // gain transparency from a tRNS chunk, so that is checked separately.
    EXPECT_TRUE(layout.colourType == 2 || layout.colourType == 3) << "RGB or palette, no alpha";
    EXPECT_EQ(layout.interlace, 0);
    EXPECT_FALSE(layout.hasTrns);
    // Three ranges of numbers follow: messages, small pictures and the rest. The limits here come
    // on top of the general ones above, so a small picture needs 40 to 250 sparks where a message
    // needs 20 to 511.
    if (n <= PATTERN_LAST_MESSAGE) {
        EXPECT_LE(p.colours.size(), 2u) << "a word in one or two colours";
    } else if (n <= PATTERN_LAST_SMALL) {
        EXPECT_LE(p.image.width, 40);
        EXPECT_LE(p.image.height, 36);
        EXPECT_GE(p.sparks, 40);
        EXPECT_LE(p.sparks, 250);
    } else {
        EXPECT_GE(p.sparks, 100);
        EXPECT_LE(p.sparks, 500);
    }
}

INSTANTIATE_TEST_SUITE_P(Data, PatternFiles, ::testing::Range(0, PATTERN_COUNT));

TEST(MessagePatterns, UseAllEightColoursBetweenThem)
{
    // No single message may use more than two colours, so the eight can only be reached by
    // gathering them over the whole range.
    std::set<int> all;
    for (int n = 0; n <= PATTERN_LAST_MESSAGE; n++) {
        PatternFile p = ReadPattern(n);
        all.insert(p.colours.begin(), p.colours.end());
    }
    EXPECT_EQ(all.size(), 8u);
}

TEST(MessagePatterns, LettersAreNineToElevenCellsTallOnEachLine)
{
    // Each line of text is a band of rows with sparks, as tall as the pixel face's capitals.
    for (int n = 0; n <= PATTERN_LAST_MESSAGE; n++) {
        PatternFile p = ReadPattern(n);
        ASSERT_GT(p.image.width, 0) << n;
        // Counts rows with sparks in a row and starts over at an empty one. Bands of 10 and 11
        // rows with a gap between them give 11; without the gap they would give 21 and fail the
        // upper limit.
        int run = 0, tallest = 0;
        for (int y = 0; y < p.image.height; y++) {
            bool any = false;
            for (int x = 0; x < p.image.width; x++) {
                const uint8_t* px = &p.image.rgb[((size_t)y * p.image.width + x) * 3];
                any = any || px[0] || px[1] || px[2];
            }
            run = any ? run + 1 : 0;
            tallest = std::max(tallest, run);
        }
        EXPECT_GE(tallest, 9) << "mess" << n;
        EXPECT_LE(tallest, 11) << "mess" << n;
    }
}

// The show's own loader, run in data/, finds every spark of every file.
TEST(PatternTable, BuildsFromTheDataFilesCellForCell)
{
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    // The current directory belongs to the whole process, so it is remembered here and put back
    // right after the load, before the pictures are read again for comparison.
    std::string oldCwd = buf;
    kit::OffscreenBegin(kit::OffscreenOptions{});
    ASSERT_NE(VideoInit(), 0);
    ASSERT_NE(VideoOpenScreen(800, 600, 16, "data"), 0);
    // Clears the show's state first, so the cells counted below come from this load and not from
    // an earlier test.
    ResetShowState();
    ASSERT_EQ(chdir(SourcePath("data").c_str()), 0);
    LoadBurstPatterns();
    ASSERT_EQ(chdir(oldCwd.c_str()), 0);
    for (int n = 0; n < PATTERN_COUNT; n++) {
        PatternFile p = ReadPattern(n);
        // Counts over the whole field and not just the picture's own size, so a stray cell beyond
        // the picture's edge shows up as well. The comparison is of counts; positions and colours
        // are not looked at.
        int cells = 0;
        for (int c = 0; c < PATTERN_COLUMNS; c++)
            for (int r = 0; r < PATTERN_ROWS; r++)
                cells += BurstPatternTable[c][r][n] != 0;
        EXPECT_EQ(cells, p.sparks) << "pattern " << n;
    }
    KitShutdown();
    kit::OffscreenEnd();
}

} // namespace
