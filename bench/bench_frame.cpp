// bench_frame.cpp -- the heaviest frame the show draws, on synthetic pictures of
// the show's sizes: the night clear, the four backdrop blits, the stretched fade
// quad, three bursts of 511 particles as four additive 24-pixel-wide quads each,
// and a 482-pixel additive flash; plus one present through SDL.
//
//   bench_frame                      Google Benchmark, median of repetitions
//   bench_frame --frames=N           N frames after a warm-up, for
//       valgrind --tool=callgrind --collect-atstart=no bench_frame --frames=10
//   (only the N frames are collected: instructions / N is one frame)
//   --sse2                           blend with SSE2 even where AVX2 is there
#include "kit/internal/groups.h"
#include "kit/kit.h"
#include "kit/quad.h"
#include "kit/internal/quad_blend.h"
#include "kit/sprite.h"
#include "kit/video.h"
#include "bench/synthetic.h"
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

namespace {

#define PARTICLES 511
#define BURSTS 3

struct Particle {
    float dx, dy;
    int quad;
};
std::vector<Particle> particles[BURSTS];
const float burstX[BURSTS] = {200, 420, 610}, burstY[BURSTS] = {160, 110, 230};

// A picture with some texture so that no blit is a constant fill.
void Backdrop(int n, int w, int h)
{
    kit::Sprite* s = kit::SpriteCreate(n, w, h, SPRITE_MODE_PLAIN);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            s->pixels[y * w + x] = kit::Pack565(x * 255 / w, y * 255 / h, (x ^ y) & 255);
}

void SetUpScene()
{
    kit::OffscreenBegin(kit::OffscreenOptions());
    VideoInit();
    QuadInit();
    VideoOpenScreen(800, 600, 16, "bench");
    Backdrop(100, 800, 386);
    Backdrop(101, 120, 144);
    Backdrop(102, 299, 97);
    Backdrop(103, 123, 136);
    kit::SpriteCreate(11, 128, 128, SPRITE_MODE_QUAD);
    SpriteSetKeyColour(11, 255, 255, 255);
    QuadCreate(0, 11);
    for (int n = 15; n <= 38; n++)
        SyntheticGlow(n, 32, 80 + n * 7, 255 - n * 5, 40 + n * 9);
    SyntheticGlow(39, 128, 255, 255, 255);
    QuadSetFiltering(1);
    std::mt19937 rng(2006);
    for (int b = 0; b < BURSTS; b++) {
        particles[b].clear();
        for (int i = 0; i < PARTICLES; i++) {
            int column = (int)(rng() % 128), row = (int)(rng() % 48);
            particles[b].push_back({column - 63.5f, row - 23.5f, 15 + 3 * (int)(rng() % 8)});
        }
    }
}

int Round(float v) { return (int)std::nearbyint(v); }

} // namespace

extern "C" __attribute__((noinline)) void HeaviestFrame()
{
    VideoClear(7, 16, 93);
    SpriteDraw(100, 0, 214);
    SpriteDraw(101, 55, 70);
    SpriteDraw(102, 322, 117);
    SpriteDraw(103, 677, 78);
    QuadBegin();
    QuadSetSize(0, 800, 600);
    QuadDraw(0, 0, 0, 128);
    QuadEnd();
    const float spread = 5.0f;
    const float echo[4] = {1.0f, 1.04f, 1.06f, 1.09f};
    const int heights[4] = {24, 20, 17, 15};
    for (int b = 0; b < BURSTS; b++) {
        QuadBegin();
        QuadSetBlend(BLEND_ONE, BLEND_ONE);
        if (b == 0) {
            QuadSetSize(39, 482, 482);
            QuadDraw(39, Round(burstX[b] - 241 + 16), Round(burstY[b] - 241 + 16), 255);
        }
        for (const Particle& p : particles[b])
            for (int e = 0; e < 4; e++) {
                float f = spread / echo[e];
                QuadSetSize(p.quad, 24, heights[e]);
                QuadDraw(p.quad, Round(burstX[b] + p.dx * f), Round(burstY[b] + p.dy * f), 255);
            }
        QuadEnd();
    }
}

static void BM_HeaviestFrame(benchmark::State& state)
{
    SetUpScene();
    HeaviestFrame(); // first use makes the scaled copies
    for (auto _ : state) {
        HeaviestFrame();
        uint16_t first = kit::ScreenPixels()[0];
        benchmark::DoNotOptimize(first);
    }
    KitShutdown();
    kit::OffscreenEnd();
}
BENCHMARK(BM_HeaviestFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// One present through the kit's present path (on a display without a GPU and on
// SDL's offscreen or dummy driver, used when no display is set: the window surface).
static void BM_PresentThroughSdl(benchmark::State& state)
{
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!VideoInit() || !VideoOpenScreen(800, 600, 16, "bench")) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        KitShutdown();
        if (!VideoInit() || !VideoOpenScreen(800, 600, 16, "bench")) {
            state.SkipWithError(SDL_GetError());
            KitShutdown();
            return;
        }
    }
    VideoSetFrameCap(0);
    VideoClear(7, 16, 93);
    for (auto _ : state)
        VideoPresent();
    state.SetLabel(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "?");
    KitShutdown();
}
BENCHMARK(BM_PresentThroughSdl)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; i++)
        if (std::strcmp(argv[i], "--sse2") == 0)
            kit::BlendAllowAvx2(false);
    for (int i = 1; i < argc; i++) {
        if (std::strncmp(argv[i], "--frames=", 9) == 0) {
            int frames = std::atoi(argv[i] + 9);
            SetUpScene();
            HeaviestFrame();
            CALLGRIND_TOGGLE_COLLECT;
            for (int f = 0; f < frames; f++)
                HeaviestFrame();
            CALLGRIND_TOGGLE_COLLECT;
            std::printf("%d frames drawn\n", frames);
            KitShutdown();
            kit::OffscreenEnd();
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
