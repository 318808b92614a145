// SPDX-License-Identifier: MIT
// The cost of a one-minute copying round under band conditions at 48 kHz, beside the same
// round clean in the same run. "sound_per_cpu" is the seconds of sound made per second of
// CPU: its inverse is the share of one core a round playing in real time takes.
//   build/release/bench/bench_conditions
#include "curso/BandConditions.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace curso;

namespace {

constexpr std::uint32_t Rate = 48000;
const Timing RoundTiming = TimingFor(20, 10);

// Five-character groups filling a minute.
const std::string& OneMinute() {
    static const std::string text = [] {
        std::string t;
        const std::string groups[] = {"KMRSU ", "APTLO ", "WI.NJ ", "EF0Y, ", "VG5/Q "};
        for (std::size_t i = 0; ExportFrames(t, RoundTiming, Rate) < 60 * Rate; ++i)
            t += groups[i % 5];
        return t;
    }();
    return text;
}

BandConditions Everything() {
    BandConditions c;
    c.noiseDb = 6;
    c.fading = true;
    c.interferers = MaxInterferers;
    c.staticCrashes = true;
    c.variedPitch = true;
    return c;
}

void Round(benchmark::State& state, const BandConditions& conditions) {
    const std::string& text = OneMinute();
    const double seconds = static_cast<double>(ExportFrames(text, RoundTiming, Rate)) / Rate;
    float sum = 0;
    for (auto _ : state) {
        RenderOnAir(text, RoundTiming, 700, Rate, conditions, 1, [&](const float* s, std::size_t) {
            sum += s[0];
            return true;
        });
        benchmark::DoNotOptimize(sum);
    }
    state.counters["sound_per_cpu"] = benchmark::Counter(
        seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void Clean(benchmark::State& state) {
    Round(state, {});
}
void AllConditions(benchmark::State& state) {
    Round(state, Everything());
}
void NoiseOnly(benchmark::State& state) {
    BandConditions c;
    c.noiseDb = 6;
    Round(state, c);
}

} // namespace

BENCHMARK(Clean)->Unit(benchmark::kMillisecond);
BENCHMARK(NoiseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(AllConditions)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
