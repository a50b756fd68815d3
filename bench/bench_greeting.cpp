// The greeting's layout against the phrase's length: a phrase that fits, and phrases too
// long for a burst, which are refused by the width bound before any glyph is rendered.
#include "show/greeting.h"
#include <benchmark/benchmark.h>
#include <string>

static void Layout(benchmark::State& state, const std::string& phrase)
{
    for (auto _ : state) {
        CellPicture picture;
        std::string error;
        benchmark::DoNotOptimize(MakeGreetingPattern(phrase, 0, &picture, &error));
    }
}

static void BM_GreetingFits(benchmark::State& state) { Layout(state, "HAPPY NEW YEAR ANNA AND TOM"); }

static void BM_GreetingTooLongLetters(benchmark::State& state)
{
    Layout(state, std::string((size_t)state.range(0), 'A'));
}

static void BM_GreetingTooLongWords(benchmark::State& state)
{
    std::string phrase;
    while ((int)phrase.size() < state.range(0))
        phrase += "AB ";
    Layout(state, phrase);
}

// Just past what the letter count lets through: the fonts' advances refuse it.
static void BM_GreetingJustTooLong(benchmark::State& state) { Layout(state, std::string(200, 'W')); }

BENCHMARK(BM_GreetingFits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GreetingTooLongLetters)->Arg(100)->Arg(400)->Arg(6000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GreetingTooLongWords)->Arg(100)->Arg(400)->Arg(6000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GreetingJustTooLong)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
