// Sound slots on real Ogg Vorbis files: the Tremor decode against the libvorbis tools'
// decode, cut-off and foreign files refused quietly, the device's start, the call trace.
#include "helpers/fixtures.h"
#include "kit/internal/groups.h"
#include "kit/sdl/backend_sdl.h"
#include "kit/sdl/events_sdl.h"
#include "kit/internal/limiter.h"
#include "kit/internal/mixer.h"
#include "kit/sound.h"
#include <SDL.h>
#include <algorithm>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct SoundFile {
    const char* name;
    int channels;                          // as ogginfo reports them
    int rate;
};
const SoundFile soundFiles[] = {
    {"phone-outgoing-busy", 1, 8000},
    {"service-login", 2, 22050},
    {"bell", 2, 44100},
    {"suspend-error", 1, 44100},
    {"audio-test-signal", 1, 48000},
    {"alarm-clock-elapsed", 2, 48000},
    {"camera-shutter", 2, 96000},
};

std::string OggPath(const char* name) { return FixturePath(std::string("audio/") + name + ".ogg"); }

std::vector<int16_t> ReferencePcm(const char* name)
{
    std::vector<unsigned char> raw = ReadFileBytes(FixturePath(std::string("audio/") + name + ".ref.raw"));
    std::vector<int16_t> pcm(raw.size() / 2);
    for (size_t i = 0; i < pcm.size(); i++)
        pcm[i] = (int16_t)(raw[2 * i] | (raw[2 * i + 1] << 8));   // little-endian signed
    return pcm;
}

class Sound : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(ReadFileBytes(OggPath("bell")).empty()) << "audio fixtures missing: run tests/fetch-fixtures.sh";
        kit::OffscreenBegin(kit::OffscreenOptions());
        ASSERT_EQ(SoundInit(), 1);
    }
    void TearDown() override
    {
        kit::SoundShutdown();
        kit::OffscreenEnd();
    }
};

std::vector<int16_t> Render(int frames)
{
    std::vector<int16_t> out(2 * (size_t)frames);
    kit::MixRender(out.data(), frames);
    return out;
}

// Loads with standard output and error captured; the kit must print nothing.
int LoadQuietly(int n, const std::string& path)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int result = SoundLoadFile(n, path.c_str());
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "") << path;
    EXPECT_EQ(err, "") << path;
    return result;
}

// Ogg pages carry a CRC-32 (polynomial 0x04C11DB7, not reflected) over the page with
// its CRC field zeroed.
void ResealOggPage(std::vector<unsigned char>& d, size_t at, size_t length)
{
    std::memset(&d[at + 22], 0, 4);
    uint32_t crc = 0;
    for (size_t i = at; i < at + length; i++) {
        crc ^= (uint32_t)d[i] << 24;
        for (int bit = 0; bit < 8; bit++)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    for (int i = 0; i < 4; i++)
        d[at + 22 + i] = (unsigned char)(crc >> (8 * i));
}

// Walks the pages from the start; gives the last one's offset and length.
bool LastOggPage(const std::vector<unsigned char>& d, size_t* at, size_t* length)
{
    size_t pos = 0;
    bool found = false;
    while (pos + 27 <= d.size() && std::memcmp(&d[pos], "OggS", 4) == 0) {
        size_t segments = d[pos + 26], body = 0;
        for (size_t i = 0; i < segments; i++)
            body += d[pos + 27 + i];
        *at = pos;
        *length = 27 + segments + body;
        found = true;
        pos += *length;
    }
    return found && pos == d.size();
}

} // namespace

TEST_F(Sound, DecodesEveryFileLikeTheReferenceDecoder)
{
    int slot = 0;
    for (const SoundFile& f : soundFiles) {
        SCOPED_TRACE(f.name);
        ASSERT_EQ(LoadQuietly(slot, OggPath(f.name)), 1);
        std::vector<int16_t> pcm;
        int channels = 0, rate = 0;
        ASSERT_TRUE(kit::SoundSlotPcm(slot, &pcm, &channels, &rate));
        EXPECT_EQ(channels, f.channels);
        EXPECT_EQ(rate, f.rate);
        std::vector<int16_t> ref = ReferencePcm(f.name);
        ASSERT_GT(ref.size(), 100u);
        ASSERT_EQ(pcm.size(), ref.size()) << "frame count differs from the reference";
        // Tremor decodes in fixed point: its samples may differ by a step or two, never by more.
        int worst = 0;
        double error = 0, signal = 0;
        for (size_t i = 0; i < pcm.size(); i++) {
            int d = std::abs(pcm[i] - ref[i]);
            worst = std::max(worst, d);
            error += (double)d * d;
            signal += (double)ref[i] * ref[i];
        }
        EXPECT_LE(worst, 2);
        EXPECT_GT(signal, 0.0);
        EXPECT_LT(error, signal * 1e-6);  // better than 60 dB
        slot++;
    }
}

TEST_F(Sound, ASoundAtTheMixRateComesOutSampleForSample)
{
    ASSERT_EQ(LoadQuietly(0, OggPath("suspend-error")), 1);   // mono 44,100 Hz: on both sides
    ASSERT_EQ(LoadQuietly(1, OggPath("bell")), 1);            // stereo 44,100 Hz: each side its own
    for (int slot : {1, 0}) {             // the quiet one first, before any limiting
        SCOPED_TRACE(slot);
        std::vector<int16_t> pcm;
        int channels = 0, rate = 0;
        ASSERT_TRUE(kit::SoundSlotPcm(slot, &pcm, &channels, &rate));
        int frames = (int)pcm.size() / channels;
        SoundPlay(slot);
        std::vector<int16_t> out = Render(frames + 10);
        // Exact until the recording first passes the limiter's ceiling (the mono one, near
        // full scale, does); from there turned down a little, never over the ceiling.
        int i = 0;
        for (; i < frames; i++) {
            int16_t left = pcm[(size_t)i * channels], right = pcm[(size_t)i * channels + channels - 1];
            if (std::max(std::abs((int)left), std::abs((int)right)) > (int)LIMIT_CEILING)
                break;
            ASSERT_EQ(out[2 * i], left) << "frame " << i;
            ASSERT_EQ(out[2 * i + 1], right) << "frame " << i;
        }
        EXPECT_GT(i, MIX_RATE / 50) << "its start comes out as it is";
        for (; i < frames; i++) {
            int16_t left = pcm[(size_t)i * channels];
            ASSERT_LE(std::abs((int)out[2 * i]), (int)LIMIT_CEILING) << "frame " << i;
            ASSERT_NEAR(out[2 * i], left, 0.2 * std::abs((int)left) + 1) << "frame " << i;
        }
        for (int i = frames; i < frames + 10; i++)
            ASSERT_EQ(out[2 * i], 0) << "after the end, frame " << i;
    }
}

TEST_F(Sound, CutOffFilesGiveZeroAndAnEmptySlotQuietly)
{
    std::string dir = MakeTempDir("sound");
    ASSERT_FALSE(dir.empty());
    for (const char* name : {"phone-outgoing-busy", "bell", "alarm-clock-elapsed", "camera-shutter"}) {
        std::vector<unsigned char> whole = ReadFileBytes(OggPath(name));
        ASSERT_FALSE(whole.empty());
        // Inside the first page, inside the headers, inside the audio, and one byte short.
        for (size_t keep : {(size_t)0, (size_t)4, (size_t)40, (size_t)300, whole.size() / 3, whole.size() / 2,
                            whole.size() - 100, whole.size() - 1}) {
            SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(keep) + " bytes");
            std::string path = dir + "/cut.ogg";
            ASSERT_TRUE(WriteFileBytes(path, std::vector<unsigned char>(whole.begin(), whole.begin() + keep)));
            ASSERT_EQ(LoadQuietly(3, OggPath(name)), 1);      // the slot is in use first
            EXPECT_EQ(LoadQuietly(3, path), 0);
            EXPECT_FALSE(kit::SoundSlotFilled(3));
            SoundPlay(3);
            EXPECT_EQ(Render(100), std::vector<int16_t>(200, 0));
        }
    }
}

TEST_F(Sound, FilesThatAreNotVorbisAreRefused)
{
    std::string dir = MakeTempDir("sound");
    std::vector<unsigned char> noise(5000);
    uint32_t x = 12345;
    for (auto& b : noise)
        b = (unsigned char)((x = x * 1103515245u + 12345u) >> 24);
    ASSERT_TRUE(WriteFileBytes(dir + "/noise.ogg", noise));
    // A real Ogg file with a stretch of its audio scrambled, its last page intact: the
    // scrambled pages fail their checksums and leave a hole in the stream.
    std::vector<unsigned char> scrambled = ReadFileBytes(OggPath("alarm-clock-elapsed"));
    for (size_t i = scrambled.size() / 4; i < scrambled.size() / 2; i += 7)
        scrambled[i] ^= 0x5A;
    ASSERT_TRUE(WriteFileBytes(dir + "/scrambled.ogg", scrambled));
    const std::string paths[] = {
        FixturePath("audio/dali.xm"),     // a module, not a sound
        dir + "/noise.ogg",
        dir + "/scrambled.ogg",
        dir + "/missing.ogg",
        dir,                              // a directory
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_EQ(LoadQuietly(2, path), 0);
        EXPECT_FALSE(kit::SoundSlotFilled(2));
    }
    EXPECT_EQ(SoundLoadFile(2, nullptr), 0);
}

TEST_F(Sound, RecordingsOverTenMinutesAreRefused)
{
    ASSERT_EQ(LoadQuietly(4, OggPath("bell")), 1);
    EXPECT_EQ(LoadQuietly(4, OggPath("too-long")), 0);
    EXPECT_FALSE(kit::SoundSlotFilled(4));
}

// The last page's granule is what the stream claims as its length. A claim of a trillion
// frames must not be taken at its word (nor reserved): the real samples load.
TEST_F(Sound, AnAbsurdClaimedLengthIsNotBelieved)
{
    std::vector<unsigned char> d = ReadFileBytes(OggPath("service-login"));
    size_t at = 0, length = 0;
    ASSERT_TRUE(LastOggPage(d, &at, &length));
    uint64_t granule = 1ull << 40;
    for (int i = 0; i < 8; i++)
        d[at + 6 + i] = (unsigned char)(granule >> (8 * i));
    ResealOggPage(d, at, length);
    std::string path = MakeTempDir("sound") + "/claims.ogg";
    ASSERT_TRUE(WriteFileBytes(path, d));
    ASSERT_EQ(LoadQuietly(5, path), 1);
    std::vector<int16_t> pcm;
    int channels = 0, rate = 0;
    ASSERT_TRUE(kit::SoundSlotPcm(5, &pcm, &channels, &rate));
    // Without a true end the last block is not trimmed: the real frames and at most one
    // block's padding (Vorbis blocks are at most 8192 samples, half of them new).
    size_t frames = pcm.size() / (size_t)channels, real = ReferencePcm("service-login").size() / 2;
    EXPECT_GE(frames, real);
    EXPECT_LE(frames, real + 4096);
}

TEST_F(Sound, NegativeSlotsAreIgnored)
{
    for (int n : {-1, -10}) {
        EXPECT_EQ(LoadQuietly(n, OggPath("bell")), 0);
        EXPECT_FALSE(kit::SoundSlotFilled(n));
    }
    EXPECT_EQ(LoadQuietly(1000, OggPath("bell")), 1);          // any other number is a slot
    EXPECT_TRUE(kit::SoundSlotFilled(1000));
}

TEST_F(Sound, OneFileInThreeSlotsGivesThreeVoices)
{
    for (int n : {0, 1, 2})
        ASSERT_EQ(LoadQuietly(n, OggPath("suspend-error")), 1);
    std::vector<int16_t> pcm;
    int channels = 0, rate = 0;
    ASSERT_TRUE(kit::SoundSlotPcm(0, &pcm, &channels, &rate));
    SoundPlay(0);
    Render(1000);
    SoundPlay(1);                         // slot 0 keeps sounding
    std::vector<int16_t> out = Render(1000);
    for (int i = 0; i < 1000; i += 97)
        EXPECT_EQ(out[2 * i], std::clamp(pcm[1000 + i] + pcm[i], -32768, 32767)) << "frame " << i;
}

TEST_F(Sound, OffscreenInitFailsOnlyWhenAskedTo)
{
    kit::OffscreenOptions failing;
    failing.fail = kit::FAIL_SOUND_INIT;
    kit::OffscreenBegin(failing);
    EXPECT_EQ(SoundInit(), 0);
    kit::OffscreenOptions others;
    others.fail = ~(unsigned)kit::FAIL_SOUND_INIT;
    kit::OffscreenBegin(others);
    EXPECT_EQ(SoundInit(), 1);
    EXPECT_FALSE(kit::AudioDeviceIsOpen());   // offscreen opens no device
}

TEST_F(Sound, EveryOperationRecordsItselfOnce)
{
    std::vector<kit::TraceEntry> trace;
    kit::OffscreenOptions o;
    o.onTrace = [&](const kit::TraceEntry& e) { trace.push_back(e); };
    kit::OffscreenBegin(o);
    SoundInit();
    SoundLoadFile(3, OggPath("bell").c_str());
    SoundSetFrequency(3, 22050);
    SoundSetPan(3, -20);
    SoundPlay(3);
    SoundStop(3);
    ASSERT_EQ(trace.size(), 6u);
    const char* calls[] = {"SoundInit", "SoundLoadFile", "SoundSetFrequency", "SoundSetPan", "SoundPlay", "SoundStop"};
    for (size_t i = 0; i < 6; i++)
        EXPECT_EQ(trace[i].call, calls[i]);
    ASSERT_EQ(trace[1].args.size(), 2u);
    EXPECT_EQ(trace[1].args[0].number, 3);
    EXPECT_EQ(trace[1].args[1].text, OggPath("bell"));
    ASSERT_EQ(trace[2].args.size(), 2u);
    EXPECT_EQ(trace[2].args[1].number, 22050);
    ASSERT_EQ(trace[3].args.size(), 2u);
    EXPECT_EQ(trace[3].args[1].number, -20);
}

// The desktop path, on SDL's dummy driver (no sound card needed): the device opens,
// its thread pulls the mix, and shutdown closes it again.
TEST(SoundDevice, OpensOnTheDummyDriverAndClosesAtShutdown)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_EQ(SoundInit(), 1);
    EXPECT_TRUE(kit::AudioDeviceIsOpen());
    EXPECT_EQ(SoundInit(), 1);            // a second call keeps the one device
    ASSERT_EQ(SoundLoadFile(0, OggPath("bell").c_str()), 1);      // under the device's lock
    SoundSetPan(0, 30);
    SoundPlay(0);
    EXPECT_TRUE(kit::VoicePlaying(0));
    // The bell lasts 0.14 s: the device's own thread mixes it to its end.
    for (int waited = 0; waited < 3000 && kit::VoicePlaying(0); waited += 10)
        SDL_Delay(10);
    EXPECT_FALSE(kit::VoicePlaying(0));
    kit::SoundShutdown();
    EXPECT_FALSE(kit::AudioDeviceIsOpen());
    EXPECT_FALSE(kit::SoundSlotFilled(0));
    unsetenv("SDL_AUDIODRIVER");
}

// Without a device the show still runs: one line says so, and the mix goes on at the
// device's pace, so sounds end and the music moves on as they would with a card.
TEST(SoundDevice, NoDeviceMeansSilentPlayWithTheMixStillAdvancing)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    for (bool chosen : {false, true}) {
        SoundChooseSilent(chosen ? 1 : 0);        // a screensaver asks for silence itself
        testing::internal::CaptureStderr();
        EXPECT_EQ(SoundInit(), 1);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(kit::AudioDeviceIsOpen());
        if (chosen) {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_NE(err.find("no sound device"), std::string::npos) << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        }
        ASSERT_EQ(SoundLoadFile(0, OggPath("bell").c_str()), 1);
        SoundPlay(0);
        kit::SilentAudioAdvance();
        EXPECT_TRUE(kit::VoicePlaying(0)) << "the 0.14 s bell cannot be over at once";
        for (int waited = 0; waited < 3000 && kit::VoicePlaying(0); waited += 10) {
            SDL_Delay(10);
            kit::SilentAudioAdvance();
        }
        EXPECT_FALSE(kit::VoicePlaying(0)) << "the silent mix did not advance";
        kit::SoundShutdown();
    }
    SoundChooseSilent(0);
    unsetenv("SDL_AUDIODRIVER");
}

// The master volume on the device's own output, through SDL's disk driver (it writes
// what the device would play to a file): muted is silence, each - step lowers the peak
// by the quadratic law, M and + bring it back. The volume lasts the process's life.
namespace {

// Plays the bell through the disk driver after the given keys; the peak of what was written.
int PeakAfterKeys(std::vector<SDL_Keycode> keys, bool muted)
{
    std::string file = std::string(NIVA_BINARY_DIR) + "/volume-" + std::to_string(getpid()) + ".raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_InitSubSystem(SDL_INIT_EVENTS);
    SoundSetMuted(muted ? 1 : 0);
    int peak = -1;
    if (SoundInit() == 1 && kit::AudioDeviceIsOpen() && SoundLoadFile(0, OggPath("bell").c_str()) == 1) {
        for (SDL_Keycode k : keys) {
            SDL_Event e{};
            e.type = SDL_KEYDOWN;
            e.key.keysym.sym = k;
            kit::DispatchEvent(e);
        }
        SoundPlay(0);
        for (int waited = 0; waited < 3000 && kit::VoicePlaying(0); waited += 10)
            SDL_Delay(10);
        kit::SoundShutdown();
        std::vector<unsigned char> raw = ReadFileBytes(file);
        peak = 0;
        for (size_t i = 0; i + 1 < raw.size(); i += 2)
            peak = std::max(peak, std::abs((int)(int16_t)(raw[i] | raw[i + 1] << 8)));
    }
    kit::SoundShutdown();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    std::remove(file.c_str());
    for (const char* name : {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIODELAY", "SDL_VIDEODRIVER"})
        unsetenv(name);
    SoundSetMuted(0);
    return peak;
}

} // namespace

TEST(SoundDevice, MuteAndVolumeStepsScaleTheDevicesOutput)
{
    int full = PeakAfterKeys({}, false);
    ASSERT_GT(full, 1000) << "the bell did not reach the disk driver";
    EXPECT_EQ(PeakAfterKeys({}, true), 0) << "--mute";
    EXPECT_EQ(PeakAfterKeys({SDLK_m}, false), 0) << "M mutes";
    EXPECT_EQ(PeakAfterKeys({SDLK_m, SDLK_m}, false), full) << "M again unmutes";
    int half = PeakAfterKeys({SDLK_MINUS, SDLK_MINUS, SDLK_MINUS, SDLK_MINUS, SDLK_MINUS}, false);
    EXPECT_NEAR(half, full / 4, 2) << "five steps down of ten: a quarter of the amplitude";
    // The volume stays where the keys left it: from step 5, two down and three up is step 6.
    int six = PeakAfterKeys({SDLK_KP_MINUS, SDLK_KP_MINUS, SDLK_PLUS, SDLK_EQUALS, SDLK_KP_PLUS}, false);
    EXPECT_NEAR(six, full * 36 / 100, 2);
    // + never goes past full, and it unmutes.
    EXPECT_EQ(PeakAfterKeys({SDLK_PLUS, SDLK_PLUS, SDLK_PLUS, SDLK_PLUS, SDLK_PLUS, SDLK_PLUS}, false), full);
    EXPECT_EQ(PeakAfterKeys({SDLK_m, SDLK_PLUS}, false), full) << "+ unmutes";
}
