// Special files under data file names: a FIFO, a folder, a device. Each is left out
// like a missing file, and nothing blocks: every case runs in a child process with a
// time limit, so a hang fails the test instead of stopping the suite.
#include "helpers/fixtures.h"
#include "kit/kit.h"
#include "kit/offscreen.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const int CHILD_SECONDS = 60;             // far more than any case needs; only a hang reaches it

// Runs `work` in a child; its exit code, or -1 when it had to be killed after the limit.
int RunInChild(const std::function<int()>& work)
{
    pid_t pid = fork();
    if (pid == 0)
        _exit(work());
    if (pid < 0)
        return -2;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(CHILD_SECONDS);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

// A special file of one kind at `path`.
enum Kind { KIND_FIFO, KIND_FIFO_LINK, KIND_FOLDER, KIND_DEVICE };
const char* KindName(Kind k)
{
    switch (k) {
    case KIND_FIFO: return "a FIFO";
    case KIND_FIFO_LINK: return "a link to a FIFO";
    case KIND_FOLDER: return "a folder";
    default: return "a device";
    }
}
bool MakeSpecial(Kind kind, const std::string& path)
{
    switch (kind) {
    case KIND_FIFO: return mkfifo(path.c_str(), 0644) == 0;
    case KIND_FIFO_LINK: return mkfifo((path + ".fifo").c_str(), 0644) == 0 && symlink((path + ".fifo").c_str(), path.c_str()) == 0;
    case KIND_FOLDER: return mkdir(path.c_str(), 0755) == 0;
    default: return symlink("/dev/zero", path.c_str()) == 0;
    }
}

struct Loader {
    const char* name;
    const char* file;
    std::function<int(const char*)> load;
    std::function<int()> width;           // nonzero when the slot holds something, where that shows
};

} // namespace

TEST(SpecialFiles, EveryLoaderLeavesThemOutWithoutBlocking)
{
    const Loader loaders[] = {
        {"sound", "bang.ogg", [](const char* p) { return SoundLoadFile(0, p); }, [] { return 0; }},
        {"music", "music.xm", [](const char* p) { return MusicLoadFile(0, p); }, [] { return 0; }},
        {"picture", "mess5.png", [](const char* p) { return SpriteLoadFile(7, p, SPRITE_MODE_PLAIN); },
         [] { return SpriteWidthOf(7); }},
    };
    for (Kind kind : {KIND_FIFO, KIND_FIFO_LINK, KIND_FOLDER, KIND_DEVICE}) {
        std::string dir = MakeTempDir("special");
        for (const Loader& loader : loaders) {
            SCOPED_TRACE(std::string(loader.name) + " from " + KindName(kind));
            std::string path = dir + "/" + loader.file;
            ASSERT_TRUE(MakeSpecial(kind, path));
            int code = RunInChild([&] {
                kit::OffscreenBegin(kit::OffscreenOptions());
                if (!VideoInit() || !VideoOpenScreen(800, 600, 16, "t") || !SoundInit() || !MusicInit())
                    return 9;
                int loaded = loader.load(path.c_str());
                int filled = loader.width();
                KitShutdown();
                return loaded || filled ? 1 : 0;
            });
            EXPECT_NE(code, -1) << "blocked for " << CHILD_SECONDS << " s";
            EXPECT_EQ(code, 0) << "loaded, or the child failed";
        }
        fs::remove_all(dir);
    }
}

// The real renderer with a FIFO under each name the show reads: it runs to the end
// exactly as it does with that file missing, call for call and sample for sample (the
// year is fixed: the trace records the clock).
struct RenderResult {
    int code = -2;
    std::string errors;
    std::vector<unsigned char> trace, wav;
};

static RenderResult Render(const std::string& dataDir, const std::string& outDir)
{
    RenderResult r;
    std::string trace = outDir + "/trace.jsonl", wav = outDir + "/sound.wav", err = outDir + "/stderr.txt";
    r.code = RunInChild([&] {
        int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0)
            dup2(fd, 2);
        execl(NIVA_RENDER_TOOL, NIVA_RENDER_TOOL, "--data", dataDir.c_str(), "--frames", "300", "--year", "2026", "--trace",
              trace.c_str(), "--wav", wav.c_str(), (char*)nullptr);
        return 127;
    });
    std::vector<unsigned char> e = ReadFileBytes(err);
    r.errors.assign(e.begin(), e.end());
    r.trace = ReadFileBytes(trace);
    r.wav = ReadFileBytes(wav);
    return r;
}

TEST(SpecialFiles, TheRendererTreatsAFifoLikeAMissingFile)
{
    for (const char* name : {"music.xm", "bang.ogg", "mess5.png"}) {
        SCOPED_TRACE(name);
        std::string base = MakeTempDir("fifo-data");
        std::string missing = base + "/missing", fifo = base + "/fifo";
        fs::copy(SourcePath("data"), missing, fs::copy_options::recursive);
        fs::copy(SourcePath("data"), fifo, fs::copy_options::recursive);
        fs::remove(missing + "/" + name);
        fs::remove(fifo + "/" + name);
        ASSERT_EQ(mkfifo((fifo + "/" + name).c_str(), 0644), 0);
        fs::create_directory(base + "/out-missing");
        fs::create_directory(base + "/out-fifo");

        RenderResult without = Render(missing, base + "/out-missing");
        RenderResult with = Render(fifo, base + "/out-fifo");
        EXPECT_EQ(with.code, 0) << (with.code == -1 ? "blocked" : with.errors);
        // Left out as if missing, and said once, with why.
        EXPECT_EQ(with.errors, std::string("nivaflare-render: data file ") + fifo + "/" + name +
                                   " skipped: not a regular file\n");
        ASSERT_EQ(without.code, 0) << without.errors;
        ASSERT_FALSE(without.trace.empty());
        EXPECT_TRUE(with.trace == without.trace) << "the calls differ from the run without the file";
        EXPECT_TRUE(with.wav == without.wav) << "the sound differs from the run without the file";
        fs::remove_all(base);
    }
}

// Each data file that is there but cannot be used is one line on standard error with its
// reason, whatever made it so; the run goes on as without it (exit 0).
TEST(SpecialFiles, EachSkippedDataFileIsOneLineWithItsReason)
{
    struct Case {
        const char* name;
        const char* file;
        const char* make;             // shell, in the data copy; $F names the file
        const char* says;
    } cases[] = {
        {"device", "bang.ogg", "ln -s /dev/zero $F", "not a regular file"},
        {"symlink loop", "music.xm", "ln -s $F $F", "Too many levels of symbolic links"},
        {"4 GB", "bang1.ogg", "truncate -s 4G $F", "larger than"},
        {"junk sound", "silbido.ogg", "head -c 300000 /dev/urandom > $F", "not an Ogg Vorbis sound"},
        {"junk module", "music.xm", "head -c 300000 /dev/urandom > $F", "not a module"},
        {"junk picture", "mess5.png", "head -c 3000 /dev/urandom > $F", "not a PNG or JPEG picture"},
        {"empty", "mess7.png", ": > $F", "empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string base = MakeTempDir("skipped-data"), data = base + "/data";
        fs::copy(SourcePath("data"), data, fs::copy_options::recursive);
        fs::remove(data + "/" + c.file);
        std::string make = std::string("cd ") + data + " && F=" + c.file + " && " + c.make;
        ASSERT_EQ(std::system(make.c_str()), 0) << make;
        fs::create_directory(base + "/out");
        RenderResult r = Render(data, base + "/out");
        EXPECT_EQ(r.code, 0) << r.errors;
        EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
        EXPECT_NE(r.errors.find(std::string("data file ") + data + "/" + c.file + " skipped: " + c.says),
                  std::string::npos)
            << r.errors;
        fs::remove_all(base);
    }
}
