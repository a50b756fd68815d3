// fuzz_kit.cpp -- the fuzz targets' common start-up and scratch files.
#include "fuzz_kit.h"
#include "kit/internal/groups.h"
#include "kit/kit.h"
#include "kit/offscreen.h"
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives the fuzz targets one offscreen kit and one scratch folder per process, both made on first
// use and kept across inputs. Each written file's path is remembered so that the exit handler can
// delete it. A failed check aborts, which skips exit handlers and leaves the folder behind.
std::string scratchDir;
std::set<std::string> scratchFiles;

void RemoveScratch()
{
    // The files go first, since rmdir removes only an empty folder.
    for (const std::string& f : scratchFiles)
        unlink(f.c_str());
    if (!scratchDir.empty())
        rmdir(scratchDir.c_str());
}

} // namespace

void FuzzCheck(bool ok, const char* what)
{
    if (ok)
        return;
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

void FuzzKitStart()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    kit::OffscreenBegin(kit::OffscreenOptions{});
    FuzzCheck(VideoInit() != 0, "VideoInit");
    FuzzCheck(VideoOpenScreen(800, 600, 16, "fuzz") != 0, "VideoOpenScreen");
    FuzzCheck(QuadInit() != 0, "QuadInit");
    FuzzCheck(SoundInit() != 0, "SoundInit");
    FuzzCheck(MusicInit() != 0, "MusicInit");
}

const std::string& FuzzScratchDir()
{
    if (scratchDir.empty()) {
        struct stat st;
        std::string base = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
        // mkdtemp replaces the six X's in place, so templ holds the real path afterwards.
        std::string templ = base + "/nivaflare-fuzz-XXXXXX";
        FuzzCheck(mkdtemp(&templ[0]) != nullptr, "a scratch folder");
        scratchDir = templ;
        std::atexit(RemoveScratch);
    }
    return scratchDir;
}

std::string FuzzWriteScratch(const char* name, const uint8_t* data, size_t size)
{
    std::string path = FuzzScratchDir() + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    FuzzCheck(f != nullptr, "open a scratch file");
    // An empty input skips fwrite, so data may be null when size is 0.
    FuzzCheck(size == 0 || std::fwrite(data, 1, size, f) == size, "write a scratch file");
    // Buffered bytes may reach the file only at fclose, so a full disk can first show here.
    FuzzCheck(std::fclose(f) == 0, "close a scratch file");
    scratchFiles.insert(path);
    return path;
}

void FuzzMix(int presents)
{
    // Two samples per frame, left and right; each pass overwrites the last, as only the mixing
    // itself matters.
    static int16_t stereo[MIX_FRAMES_PER_PRESENT * 2];
    for (int i = 0; i < presents; i++)
        kit::MixRender(stereo, MIX_FRAMES_PER_PRESENT);
}
