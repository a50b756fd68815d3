// A long run of the fireworks scene, drawn into the offscreen screen and presented
// (so the mixer plays the bangs and whistles), checked in every frame: no real
// becomes NaN or infinite, counts and states stay in range, every rocket keeps
// bursting, the sound-slot flags are held exactly while their sounds belong to a
// rocket, and the process's memory stays flat. NIVA_SOAK_FRAMES sets the length
// (default 200,000 frames, about 44 minutes of show).
#include "assets/catalogue.h"
#include "effects/burst_patterns.h"
#include "effects/fireworks.h"
#include "helpers/fixtures.h"
#include "kit/kit.h"
#include "kit/internal/mixer.h"
#include "kit/offscreen.h"
#include "show/scenes.h"
#include "show/state.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#define SOAK_DEFAULT_FRAMES 200000
#define FLASH_FRAMES 17        // a bang's flag must be clear this many frames after its burst
#define BURST_GAP_LIMIT 420    // longest burst (120) + longest wait (151) + slowest flight (131), with room
#define MEMORY_GROWTH_LIMIT_KB 2048

// A field of /proc/self/status in kB, 0 when missing.
static long StatusKb(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::atol(line.c_str() + n + 1);
    return 0;
}

static int SoakFrames()
{
    const char* env = std::getenv("NIVA_SOAK_FRAMES");
    int n = env ? std::atoi(env) : 0;
    return n > 0 ? n : SOAK_DEFAULT_FRAMES;
}

struct Soak : ::testing::Test {
    void SetUp() override
    {
        kit::OffscreenBegin(kit::OffscreenOptions{});
        ASSERT_TRUE(VideoInit());
        ASSERT_TRUE(QuadInit());
        ASSERT_TRUE(SoundInit());
        ASSERT_TRUE(VideoOpenScreen(800, 600, 16, "soak"));
        ResetShowState();
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(SourcePath("data").c_str()), 0);
        for (int slot : {0, 1, 2})
            ASSERT_EQ(SoundLoadFile(slot, "bang.ogg"), 1);
        for (int slot : {3, 4, 5})
            ASSERT_EQ(SoundLoadFile(slot, "silbido.ogg"), 1);
        LoadAssets();                                  // the pictures, the quads and the 121 patterns
        ASSERT_EQ(chdir(here), 0);
        sparkBlendSource = sparkBlendDest = BLEND_ONE;
        yearText = "2007";
        SceneId = SCENE_FIREWORKS;
        fadeLevel = 0.0f;
        RandomReseed(0);
        for (int i = 0; i < ROCKET_COUNT; i++) {
            RocketAppend();
            RocketArm();
        }
    }
    void TearDown() override
    {
        KitShutdown();
        kit::OffscreenEnd();
    }
};

static bool Finite(float v) { return std::isfinite(v); }

// Every real of a rocket that the show reads: the fields, and the points in use.
static bool RocketReals(const Rocket& r, std::string* bad)
{
    const float fields[] = {r.spread, r.swayAmplitude, r.swayAngle, r.swayStep, r.speed, r.deceleration, r.sideSpeed};
    for (float v : fields)
        if (!Finite(v)) {
            *bad = "a field";
            return false;
        }
    int points = r.state == ROCKET_BURST ? r.pointCount : r.pointCount + 1;
    for (int i = 0; i < points && i < ROCKET_POINTS; i++)
        if (!Finite(r.x[i]) || !Finite(r.y[i]) || (r.state == ROCKET_BURST && !Finite(r.size[i]))) {
            *bad = "point " + std::to_string(i);
            return false;
        }
    return true;
}

TEST_F(Soak, TheFireworksRunLongWithoutDriftOrLeaks)
{
    const int frames = SoakFrames();
    long bursts[ROCKET_COUNT] = {0}, lastBurst[ROCKET_COUNT] = {0}, longestGap = 0;
    long bangStart[3] = {0, 0, 0};
    long rssStart = 0, hwmStart = 0, failures = 0, mostParticles = 0;
    auto fail = [&](int frame, const std::string& what) {
        if (failures++ < 10)
            ADD_FAILURE() << "frame " << frame << ": " << what;
    };

    for (int f = 1; f <= frames && failures < 10; f++) {
        int16_t stateBefore[ROCKET_COUNT], whistleBefore[ROCKET_COUNT];
        for (int k = 0; k < ROCKET_COUNT; k++) {
            stateBefore[k] = rockets[k].state;
            whistleBefore[k] = rockets[k].whistleTaken;
        }
        SceneFireworks();                              // backdrop, then FireworksStep
        VideoPresent();                                // hands the frame on and mixes 1/75 s

        for (int k = 0; k < ROCKET_COUNT; k++) {
            const Rocket& r = rockets[k];
            std::string bad;
            if (!RocketReals(r, &bad))
                fail(f, "rocket " + std::to_string(k) + ": " + bad + " is not finite");
            if (r.state < ROCKET_CLIMB || r.state > ROCKET_BURST || r.launchDelay < 0 || r.launchDelay > 150)
                fail(f, "rocket " + std::to_string(k) + " out of its states");
            bool flying = r.state != ROCKET_BURST;
            if (flying ? (r.pointCount < 5 || r.pointCount > 9) : (r.pointCount < 1 || r.pointCount > ROCKET_POINTS))
                fail(f, "rocket " + std::to_string(k) + " has " + std::to_string(r.pointCount) + " points");
            if (stateBefore[k] != ROCKET_BURST && r.state == ROCKET_BURST) {
                if (bursts[k] > 0)
                    longestGap = std::max(longestGap, (long)f - lastBurst[k]);
                bursts[k]++;
                mostParticles = std::max(mostParticles, (long)r.pointCount - 1);
                lastBurst[k] = f;
                bangStart[r.bangSlot] = f;
                if (whistleBefore[k]) {
                    // Its whistle ends here, unless a later rocket took the same slot this frame.
                    bool retaken = false;
                    for (int j = k + 1; j < ROCKET_COUNT; j++)
                        retaken |= rockets[j].whistleTaken && rockets[j].whistleSlot == r.whistleSlot;
                    if (r.whistleTaken || (!retaken && kit::VoicePlaying(r.whistleSlot)))
                        fail(f, "rocket " + std::to_string(k) + " burst with its whistle still on");
                }
            }
            if (bursts[k] > 0 ? f - lastBurst[k] > BURST_GAP_LIMIT : f > BURST_GAP_LIMIT)
                fail(f, "rocket " + std::to_string(k) + " stopped cycling");
        }
        // Each flag is held exactly while a rocket owns its sound.
        for (int s = 0; s < 3; s++) {
            bool owned = false;
            for (const Rocket& r : rockets)
                owned |= r.state == ROCKET_BURST && r.bangSlot == s && r.size[0] > 10.0f;
            if ((ChannelBusyTable[s][0] != 0) != owned)
                fail(f, "bang flag " + std::to_string(s) + (owned ? " clear while its flash runs" : " set with no flash"));
            if (ChannelBusyTable[s][0] != 0 && f - bangStart[s] >= FLASH_FRAMES)
                fail(f, "bang flag " + std::to_string(s) + " held past the flash");
        }
        for (int s = 3; s < 6; s++) {
            bool owned = false;
            for (const Rocket& r : rockets)
                owned |= r.launchDelay == 0 && r.state != ROCKET_BURST && r.whistleTaken && r.whistleSlot == s;
            if ((ChannelBusyTable[s][1] != 0) != owned)
                fail(f, "whistle flag " + std::to_string(s) + (owned ? " clear in flight" : " set with no flight"));
        }
        for (int s = 0; s < 6; s++)
            if (ChannelBusyTable[s][s < 3 ? 1 : 0] != 0)
                fail(f, "an unused cell of the flag table was set");
        if (f == std::min(frames, 2000)) {             // after the first bursts have grown everything once
            rssStart = StatusKb("VmRSS");
            hwmStart = StatusKb("VmHWM");
        }
    }
    long rssEnd = StatusKb("VmRSS"), hwmEnd = StatusKb("VmHWM");
    std::printf("soak: %d frames; bursts %ld, %ld, %ld; longest gap %ld frames; messages shown %d\n", frames,
                bursts[0], bursts[1], bursts[2], longestGap, messageCounter);
    std::printf("soak: VmRSS %ld kB -> %ld kB, VmHWM %ld kB -> %ld kB\n", rssStart, rssEnd, hwmStart, hwmEnd);
    RecordProperty("frames", frames);
    RecordProperty("rss_start_kb", (int)rssStart);
    RecordProperty("rss_end_kb", (int)rssEnd);
    RecordProperty("hwm_end_kb", (int)hwmEnd);

    EXPECT_EQ(failures, 0);
    for (int k = 0; k < ROCKET_COUNT; k++)
        EXPECT_GE(bursts[k], frames / BURST_GAP_LIMIT) << "rocket " << k;
    if (frames >= 20000) {
        EXPECT_EQ(messageCounter, MESSAGE_PATTERNS);   // the whole message, in about 40 x 260 frames
    }
    EXPECT_GT(mostParticles, 100) << "the bursts had no patterns to show";
    ASSERT_GT(rssStart, 0);
    EXPECT_LT(rssEnd - rssStart, MEMORY_GROWTH_LIMIT_KB) << "resident memory grew";
    EXPECT_LT(hwmEnd - hwmStart, MEMORY_GROWTH_LIMIT_KB) << "peak memory grew";
}
