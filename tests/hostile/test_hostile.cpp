// The real renderer run over hostile data folders, a few thousand frames into the
// fireworks: it must run to the end, show no message, write its last frame and keep
// its peak memory under a fixed bound. The loaders are also held to refusing the
// lying files outright.
#include "helpers/fixtures.h"
#include "hostile_data.h"
#include "kit/kit.h"
#include "kit/internal/mixer.h"
#include "kit/offscreen.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef __has_feature
#define __has_feature(x) 0
#endif
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
// The sanitizer's shadow memory and quarantine come on top of the show's own; the
// shadow of a reserved block alone is an eighth of its size.
#define PEAK_RSS_LIMIT_KB (1024L * 1024)
#define REFUSAL_LIMIT_KB (48L * 1024)
#else
#define PEAK_RSS_LIMIT_KB (256L * 1024)
#define REFUSAL_LIMIT_KB (16L * 1024)
#endif
#define RUN_FRAMES 2800    // the fireworks begin at pass 2434

struct RendererRun {
    int exitCode = -1;     // -1: killed by a signal
    int signal = 0;
    long peakRssKb = 0;
    std::string errors;    // what it wrote to standard error
    bool lastFrameWritten = false;
};

static RendererRun RunRenderer(const std::string& dataDir)
{
    RendererRun run;
    std::string out = MakeTempDir("hostile-out");
    std::string errPath = out + "/stderr.txt";
    std::string frames = std::to_string(RUN_FRAMES);
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0)
            dup2(fd, 2);
        execl(NIVA_RENDER_TOOL, NIVA_RENDER_TOOL, "--data", dataDir.c_str(), "--frames", frames.c_str(), "--png",
              out.c_str(), "--png-frames", frames.c_str(), (char*)nullptr);
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
        run.peakRssKb = usage.ru_maxrss;
        if (WIFEXITED(status))
            run.exitCode = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            run.signal = WTERMSIG(status);
    }
    std::vector<unsigned char> err = ReadFileBytes(errPath);
    run.errors.assign(err.begin(), err.end());
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%05d.png", RUN_FRAMES);
    struct stat st;
    run.lastFrameWritten = stat((out + name).c_str(), &st) == 0 && st.st_size > 0;
    std::filesystem::remove_all(out);
    return run;
}

static void ExpectRanClean(const RendererRun& run, const std::string& what)
{
    EXPECT_EQ(run.signal, 0) << what << ": killed by signal " << run.signal << "\n" << run.errors;
    EXPECT_EQ(run.exitCode, 0) << what << ": " << run.errors;
    EXPECT_EQ(run.errors, "") << what;
    EXPECT_TRUE(run.lastFrameWritten) << what << ": frame " << RUN_FRAMES << " never presented";
    EXPECT_GT(run.peakRssKb, 0) << what;
    EXPECT_LT(run.peakRssKb, PEAK_RSS_LIMIT_KB) << what << ": peak memory " << run.peakRssKb / 1024 << " MB";
}

TEST(HostileData, TheRealDataRunsCleanUnderTheSameBound)
{
    RendererRun run = RunRenderer(SourcePath("data"));
    ExpectRanClean(run, "the real data");
}

class HostileDir : public ::testing::TestWithParam<HostileKind> {};

TEST_P(HostileDir, TheShowRunsOnSilentlyWithBoundedMemory)
{
    std::string dir = MakeTempDir(std::string("hostile-") + HostileKindName(GetParam()));
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(MakeHostileDir(GetParam(), SourcePath("data"), dir));
    RendererRun run = RunRenderer(dir);
    ExpectRanClean(run, HostileKindName(GetParam()));
    std::printf("%s: peak RSS %ld KB\n", HostileKindName(GetParam()), run.peakRssKb);
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Kinds, HostileDir,
                         ::testing::Values(HOSTILE_MISSING, HOSTILE_EMPTY, HOSTILE_TRUNCATED, HOSTILE_FLIPPED,
                                           HOSTILE_WRONG_TYPE, HOSTILE_OVERSIZED),
                         [](const ::testing::TestParamInfo<HostileKind>& info) {
                             return std::string(HostileKindName(info.param));
                         });

// The lying files, straight into the loaders: each is refused and leaves its slot empty.
struct LyingFiles : ::testing::Test {
    void SetUp() override
    {
        kit::OffscreenBegin(kit::OffscreenOptions{});
        ASSERT_TRUE(VideoInit());
        ASSERT_TRUE(VideoOpenScreen(800, 600, 16, "t"));
        ASSERT_TRUE(SoundInit());
        ASSERT_TRUE(MusicInit());
    }
    void TearDown() override
    {
        KitShutdown();
        kit::OffscreenEnd();
    }
};

// A field of /proc/self/status in kB, 0 when missing.
static long StatusKbOf(const char* field)
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    long kb = 0;
    size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':')
            kb = std::atol(line + n + 1);
    std::fclose(f);
    return kb;
}

// The peak memory of a child that runs `work`, less that of one that does nothing.
static long ExtraPeakKbOfChild(const std::function<void()>& work)
{
    auto peak = [](const std::function<void()>& f) -> long {
        pid_t pid = fork();
        if (pid == 0) {
            f();
            _exit(0);
        }
        int status = 0;
        struct rusage usage {};
        if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return -1;
        return usage.ru_maxrss;
    };
    long idle = peak([] {});
    long busy = peak(work);
    return idle < 0 || busy < 0 ? -1 : busy - idle;
}

TEST_F(LyingFiles, PicturesClaimingMoreThanTheirDataAreRefusedCheaply)
{
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"PNG 8192 x 8192", PngClaimingSize(8192, 8192)},
        {"PNG 8192 x 1", PngClaimingSize(8192, 1)},   // the first row's start only
        {"PNG 100000 x 100000", PngClaimingSize(100000, 100000)},
        {"PNG 2^31-1 x 1", PngClaimingSize(0x7FFFFFFF, 1)},
        {"progressive JPEG 8192 x 8192", JpegClaimingSize(8192, 8192, true)},
        {"baseline JPEG 8192 x 8192", JpegClaimingSize(8192, 8192, false)},
    };
    for (const Case& c : cases) {
        SpriteLoadMemory(5, nullptr, 0, 0);
        EXPECT_EQ(SpriteLoadMemory(5, c.bytes.data(), c.bytes.size(), 0), 0) << c.what;
        EXPECT_EQ(SpriteWidthOf(5), 0) << c.what;
        EXPECT_EQ(SpriteHeightOf(5), 0) << c.what;
        // Refused before the claimed picture costs memory: 8192 x 8192 would be 192 MB.
        long extra = ExtraPeakKbOfChild([&] { SpriteLoadMemory(6, c.bytes.data(), c.bytes.size(), 0); });
        EXPECT_GE(extra, 0) << c.what;
        EXPECT_LT(extra, REFUSAL_LIMIT_KB) << c.what << ": " << extra / 1024 << " MB more at its peak";
    }
    // The same makers, told the truth about a small picture, make files that load:
    // the refusals above are about the lies, not the makers.
    for (bool progressive : {false, true}) {
        std::vector<unsigned char> honest = JpegClaimingSize(64, 64, progressive);
        EXPECT_EQ(SpriteLoadMemory(5, honest.data(), honest.size(), 0), 1);
        EXPECT_EQ(SpriteWidthOf(5), 64);
    }
}

// How far the child's address space (VmPeak) grows while it runs `work`; -1 on failure.
// Memory reserved but never touched shows here, not in the resident size.
static long ChildAddressGrowthKb(const std::function<void()>& work)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        long before = StatusKbOf("VmPeak");
        work();
        long growth = StatusKbOf("VmPeak") - before;
        ssize_t n = write(fds[1], &growth, sizeof growth);
        _exit(n == (ssize_t)sizeof growth ? 0 : 1);
    }
    close(fds[1]);
    long growth = -1;
    if (pid < 0 || read(fds[0], &growth, sizeof growth) != (ssize_t)sizeof growth)
        growth = -1;
    close(fds[0]);
    int status = 0;
    if (pid > 0)
        waitpid(pid, &status, 0);
    return growth;
}

TEST_F(LyingFiles, APictureWhoseTextChunkClaimsGigabytesIsRefusedUnreserved)
{
    std::vector<unsigned char> png = PngWithHugeTextChunk();
    EXPECT_EQ(SpriteLoadMemory(5, png.data(), png.size(), 0), 0);
    EXPECT_EQ(SpriteWidthOf(5), 0);
    long growth = ChildAddressGrowthKb([&] { SpriteLoadMemory(6, png.data(), png.size(), 0); });
    EXPECT_GE(growth, 0);
    EXPECT_LT(growth, 64L * 1024) << growth / 1024 << " MB of address space taken for a 60-byte file";
}

TEST_F(LyingFiles, SoundsClaimingAbsurdLengthsOrRatesLoadNoMoreThanTheyHold)
{
    std::vector<unsigned char> real = ReadFileBytes(SourcePath("data/bang.ogg"));
    ASSERT_FALSE(real.empty());
    std::string dir = MakeTempDir("lying-ogg");
    ASSERT_TRUE(WriteFileBytes(dir + "/real.ogg", real));
    ASSERT_EQ(SoundLoadFile(0, (dir + "/real.ogg").c_str()), 1);
    std::vector<int16_t> realPcm, pcm;
    int channels = 0, rate = 0;
    ASSERT_TRUE(kit::SoundSlotPcm(0, &realPcm, &channels, &rate));

    // A last page claiming 2^62 samples: the file holds what it holds, no more. (Only
    // the last block's padding, which the true end position would have cut, may come
    // on top: at most half the longest block, 4096 frames.)
    ASSERT_TRUE(WriteFileBytes(dir + "/long.ogg", OggWithGranule(real, 0x3FFFFFFFFFFFFFFFull)));
    if (SoundLoadFile(1, (dir + "/long.ogg").c_str())) {
        ASSERT_TRUE(kit::SoundSlotPcm(1, &pcm, &channels, &rate));
        EXPECT_LE(pcm.size(), realPcm.size() + 4096u * (unsigned)channels);
    } else {
        EXPECT_FALSE(kit::SoundSlotFilled(1));
    }
    // A stream claiming 4,294,967,295 samples a second is no recording.
    ASSERT_TRUE(WriteFileBytes(dir + "/fast.ogg", OggWithRate(real, 0xFFFFFFFFu)));
    EXPECT_EQ(SoundLoadFile(2, (dir + "/fast.ogg").c_str()), 0);
    EXPECT_FALSE(kit::SoundSlotFilled(2));
}
