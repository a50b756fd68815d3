// Music slots on real XM modules: loading, playing forever past the song's end, switching
// and restarting, mixing with the sounds, cut-off files refused quietly.
#include "helpers/fixtures.h"
#include "kit/internal/groups.h"
#include "kit/internal/mixer.h"
#include "kit/music.h"
#include "kit/sound.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Drives the music slots through the public calls and judges them by the samples the mixer gives
// back, either by their loudness or by comparing two recordings. The fixture brings up the
// offscreen kit, the sounds and the music before each test and takes them down after it.
// LoadQuietly loads a module and also fails the test if anything was printed, and Render then
// pulls the sound. The mixer's position is shared state: every Render goes on where the last one
// stopped, so the order of loads, plays and renders inside a test is part of what it checks.
const char* const moduleFiles[] = {"dali.xm", "satisfy.xm", "2force.xm", "hr_suds.xm"};

std::string ModulePath(const char* name) { return FixturePath(std::string("audio/") + name); }

class Music : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but GoogleTest still calls TearDown, so the
        // shutdown calls there can run without their matching starts.
        ASSERT_FALSE(ReadFileBytes(ModulePath("dali.xm")).empty()) << "audio fixtures missing: run tests/fetch-fixtures.sh";
        kit::OffscreenBegin(kit::OffscreenOptions());
        ASSERT_EQ(SoundInit(), 1);
        ASSERT_EQ(MusicInit(), 1);
    }
    void TearDown() override
    {
        kit::SoundShutdown();
        kit::MusicShutdown();
        kit::OffscreenEnd();
    }
};

// Renders in present-sized pieces, as the offscreen frame loop does.
std::vector<int16_t> Render(int frames)
{
    // One frame is a left and a right sample side by side, so the result has twice as many
    // elements as frames: Render(SECOND / 2) returns MIX_RATE samples.
    std::vector<int16_t> out(2 * (size_t)frames);
    // The last piece is cut to what is left, which keeps MixRender inside the buffer when frames
    // is not a multiple of the present size.
    for (int done = 0; done < frames; done += MIX_FRAMES_PER_PRESENT)
        kit::MixRender(out.data() + 2 * done, std::min(MIX_FRAMES_PER_PRESENT, frames - done));
    return out;
}

double Rms(const std::vector<int16_t>& s, size_t from = 0)
{
    // The sum is kept in double because one squared sample can reach 2^30, and a few of those
    // would overflow an int. The start index counts samples, not frames; with nothing after it the
    // result is 0.
    double sum = 0;
    for (size_t i = from; i < s.size(); i++)
        sum += (double)s[i] * s[i];
    return s.size() > from ? std::sqrt(sum / (double)(s.size() - from)) : 0.0;
}

int LoadQuietly(int n, const std::string& path)
{
    // Both captures have to be ended by their GetCaptured call before the next load, since
    // GoogleTest allows one capture of each stream at a time.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int result = MusicLoadFile(n, path.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << path;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << path;
    return result;
}

// The song's length as libopenmpt itself works it out, straight from the file.
double SongSeconds(const std::string& path)
{
    std::vector<unsigned char> bytes = ReadFileBytes(path);
    openmpt_module* mod = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // A module that cannot be opened gives 0, which the caller's minimum length check turns into a
    // failure.
    if (!mod)
        return 0;
    double seconds = openmpt_module_get_duration_seconds(mod);
    openmpt_module_destroy(mod);
    return seconds;
}

// Counted in frames. An index into Render's result needs another factor of two for the channels.
const int SECOND = MIX_RATE;

} // namespace

TEST_F(Music, EveryModuleLoadsAndSoundsOnlyOncePlayed)
{
    int slot = 1;
    for (const char* name : moduleFiles) {
        SCOPED_TRACE(name);
        ASSERT_EQ(LoadQuietly(slot, ModulePath(name)), 1);
        // Loading alone must not start anything, so the output has to be exactly zero and not just
        // faint.
        EXPECT_EQ(Rms(Render(SECOND / 2)), 0.0) << "sounds before MusicPlay";
        MusicPlay(slot);
        std::vector<int16_t> out = Render(8 * SECOND);
        EXPECT_GT(Rms(out), 300.0);
        // The next round loads again without another MusicInit, so loading has to work straight
        // after a shutdown.
        kit::MusicShutdown();
        slot++;
    }
}

TEST_F(Music, KeepsPlayingPastTheEndOfTheSong)
{
    const std::string path = ModulePath("dali.xm");
    double seconds = SongSeconds(path);
    // Also keeps the frame count of the second render below positive, as ten seconds are taken off
    // the length there.
    ASSERT_GT(seconds, 10.0);
    ASSERT_EQ(LoadQuietly(1, path), 1);
    MusicPlay(1);
    std::vector<int16_t> first = Render(10 * SECOND);
    Render((int)((seconds - 10) * SECOND));           // to the song's end
    std::vector<int16_t> after = Render(20 * SECOND);  // and well past it
    EXPECT_GT(Rms(first), 300.0);
    EXPECT_GT(Rms(after), Rms(first) / 4) << "the music faded or stopped after " << seconds << " s";
    for (int second = 0; second < 20; second += 5) {
        // One second of stereo sound: for second 5 it is samples 10 * SECOND up to 12 * SECOND.
        // Looking at short pieces finds a gap that the average over all twenty seconds would hide.
        std::vector<int16_t> piece(after.begin() + 2 * second * SECOND, after.begin() + 2 * (second + 1) * SECOND);
        EXPECT_GT(Rms(piece), 50.0) << "silent " << second << " s after the song's end";
    }
}

TEST_F(Music, PlayingAnotherSlotReplacesTheMusic)
{
    ASSERT_EQ(LoadQuietly(1, ModulePath("dali.xm")), 1);
    ASSERT_EQ(LoadQuietly(2, ModulePath("2force.xm")), 1);
    MusicPlay(1);
    Render(3 * SECOND);
    MusicPlay(2);
    std::vector<int16_t> switched = Render(2 * SECOND);
    // The same module alone, freshly loaded: the switch left nothing of the first behind.
    kit::MusicShutdown();
    // A different slot number on purpose: the samples may depend on the module but not on where it
    // was loaded.
    ASSERT_EQ(LoadQuietly(5, ModulePath("2force.xm")), 1);
    MusicPlay(5);
    std::vector<int16_t> alone = Render(2 * SECOND);
    EXPECT_GT(Rms(alone), 300.0);
    // Exact equality leaves no room for a fade or a ringing tail, and it also shows that the
    // second module did not advance while the first one played.
    EXPECT_EQ(switched, alone);
}

TEST_F(Music, PlayingAgainStartsFromTheBeginning)
{
    ASSERT_EQ(LoadQuietly(1, ModulePath("satisfy.xm")), 1);
    MusicPlay(1);
    std::vector<int16_t> start = Render(2 * SECOND);
    Render(7 * SECOND);
    MusicPlay(1);
    std::vector<int16_t> again = Render(2 * SECOND);
    // Channels still ringing from before may colour the first moments; the rest must match.
    std::vector<int16_t> diff(start.size());
    // The subtraction is done in int and can reach 65535, so it is clamped before narrowing.
    // Without that, 32767 - (-32768) would wrap to -1 and look like a near match.
    for (size_t i = 0; i < start.size(); i++)
        diff[i] = (int16_t)std::clamp(start[i] - again[i], -32768, 32767);
    // The start index skips a tenth of a second in both channels. What remains may differ by at
    // most a hundredth of the music's own level.
    EXPECT_LT(Rms(diff, 2 * SECOND / 10), Rms(start) / 100);
}

TEST_F(Music, TheSoundsAreAddedToTheMusic)
{
    std::vector<int16_t> tone;
    // One second of a mono sine at the mixing rate, so it has run out by the end of the render
    // that records it alone and does not leak into the music's recording.
    for (int i = 0; i < SECOND; i++)
        tone.push_back((int16_t)(3000 * std::sin(i * 0.05)));
    ASSERT_TRUE(kit::SoundSetPcm(0, tone, 1, MIX_RATE));
    SoundSetPan(0, 50);
    SoundPlay(0);
    std::vector<int16_t> soundAlone = Render(SECOND);

    ASSERT_EQ(LoadQuietly(1, ModulePath("hr_suds.xm")), 1);
    MusicPlay(1);
    std::vector<int16_t> musicAlone = Render(SECOND);
    // Starts the module over, so that this recording covers the same first second as musicAlone.
    MusicPlay(1);
    SoundPlay(0);
    std::vector<int16_t> both = Render(SECOND);
    EXPECT_GT(Rms(musicAlone), 300.0);
    int worst = 0;
    for (size_t i = 0; i < both.size(); i++) {
        // The expected sum saturates like 16-bit output: 30000 + 3000 gives 32767, not a wrapped
        // negative value.
        int sum = std::clamp(musicAlone[i] + soundAlone[i], -32768, 32767);
        worst = std::max(worst, std::abs(both[i] - sum));
    }
    EXPECT_LE(worst, 1);                  // each part rounded on its own
}

TEST_F(Music, CutOffModulesGiveZeroQuietly)
{
    std::string dir = MakeTempDir("music");
    ASSERT_FALSE(dir.empty());
    for (const char* name : moduleFiles) {
        std::vector<unsigned char> whole = ReadFileBytes(ModulePath(name));
        ASSERT_FALSE(whole.empty());
        // In the file header, in the patterns, in the samples, and one byte short.
        for (size_t keep : {(size_t)0, (size_t)10, (size_t)70, (size_t)400, whole.size() / 10, whole.size() / 2,
                            whole.size() - 1}) {
            SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(keep) + " bytes");
            std::string path = dir + "/cut.xm";
            // The same file is overwritten for each length. The fixed lengths need every fixture
            // to be longer than 400 bytes, or the iterator would pass the end.
            ASSERT_TRUE(WriteFileBytes(path, std::vector<unsigned char>(whole.begin(), whole.begin() + keep)));
            EXPECT_EQ(LoadQuietly(1, path), 0);
        }
    }
}

TEST_F(Music, AFailedLoadEmptiesTheSlotAndSilencesIt)
{
    std::string dir = MakeTempDir("music");
    std::vector<unsigned char> whole = ReadFileBytes(ModulePath("dali.xm"));
    ASSERT_TRUE(WriteFileBytes(dir + "/half.xm", std::vector<unsigned char>(whole.begin(), whole.begin() + whole.size() / 2)));
    ASSERT_EQ(LoadQuietly(1, ModulePath("dali.xm")), 1);
    MusicPlay(1);
    ASSERT_GT(Rms(Render(2 * SECOND)), 300.0);
    // The slot is playing while the bad file is loaded into it. The old module is given up even
    // though nothing takes its place.
    EXPECT_EQ(LoadQuietly(1, dir + "/half.xm"), 0);
    EXPECT_EQ(Rms(Render(SECOND)), 0.0);
    MusicPlay(1);                         // nothing left to play
    EXPECT_EQ(Rms(Render(SECOND)), 0.0);
}

TEST_F(Music, FilesThatAreNotModulesAndBadSlotsAreRefused)
{
    std::string dir = MakeTempDir("music");
    std::vector<unsigned char> zeros(4000, 0);
    ASSERT_TRUE(WriteFileBytes(dir + "/zeros.xm", zeros));
    for (const std::string& path : {FixturePath("audio/bell.ogg"), dir + "/zeros.xm", dir + "/missing.xm", dir})
        EXPECT_EQ(LoadQuietly(1, path), 0) << path;
    // Called directly because LoadQuietly takes a std::string, which cannot be built from a null
    // pointer.
    EXPECT_EQ(MusicLoadFile(1, nullptr), 0);
    EXPECT_EQ(LoadQuietly(-1, ModulePath("dali.xm")), 0);
    MusicPlay(-1);
    MusicPlay(7);                         // never loaded
    EXPECT_EQ(Rms(Render(SECOND)), 0.0);
}

TEST_F(Music, ShutdownStopsAndForgetsTheModules)
{
    ASSERT_EQ(LoadQuietly(1, ModulePath("dali.xm")), 1);
    MusicPlay(1);
    Render(SECOND);
    // TearDown shuts the music down once more after this, so a second shutdown in a row has to be
    // harmless.
    kit::MusicShutdown();
    EXPECT_EQ(Rms(Render(SECOND)), 0.0);
    MusicPlay(1);
    EXPECT_EQ(Rms(Render(SECOND)), 0.0);
}

TEST_F(Music, EveryOperationRecordsItselfOnce)
{
    std::vector<kit::TraceEntry> trace;
    kit::OffscreenOptions o;
    o.onTrace = [&](const kit::TraceEntry& e) { trace.push_back(e); };
    // Begins offscreen mode again over the fixture's own start, now with a trace hook, so the
    // calls made in SetUp are not in the list.
    kit::OffscreenBegin(o);
    MusicInit();
    MusicLoadFile(1, ModulePath("dali.xm").c_str());
    MusicPlay(1);
    // Exactly three entries: an operation that went through another recorded one would add a line
    // of its own. The assertion also guards the indexing below.
    ASSERT_EQ(trace.size(), 3u);
    EXPECT_EQ(trace[0].call, "MusicInit");
    EXPECT_EQ(trace[1].call, "MusicLoadFile");
    ASSERT_EQ(trace[1].args.size(), 2u);
    EXPECT_EQ(trace[1].args[0].number, 1);
    EXPECT_EQ(trace[1].args[1].text, ModulePath("dali.xm"));
    EXPECT_EQ(trace[2].call, "MusicPlay");
    ASSERT_EQ(trace[2].args.size(), 1u);
    EXPECT_EQ(trace[2].args[0].number, 1);
}

// Each load makes a new player whose random generator libopenmpt seeds afresh, as a new
// run would. A module without random variation (XM, as the soundtrack) must give the
// same samples every time; modules with IT-style randomness cannot (see music.cpp).
TEST_F(Music, EveryLoadOfAModuleWithoutRandomnessPlaysTheSameSamples)
{
    std::vector<std::string> paths = {SourcePath("data/music.xm")};
    for (const char* name : moduleFiles)
        paths.push_back(ModulePath(name));
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        std::vector<int16_t> takes[2];
        // The second take loads into the slot that is still playing the first, so this also covers
        // replacing a module by itself.
        for (std::vector<int16_t>& take : takes) {
            ASSERT_EQ(LoadQuietly(1, path), 1);
            MusicPlay(1);
            take = Render(6 * SECOND);
        }
        EXPECT_GT(Rms(takes[0]), 300.0);
        EXPECT_TRUE(takes[0] == takes[1]) << "two loads of the same module played different samples";
    }
}
