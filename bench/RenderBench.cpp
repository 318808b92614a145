// SPDX-License-Identifier: MIT
// Rendering cost as a ratio to filling a buffer of the same size with memset in the same
// run: the default ToneGen1 image, and the largest image with the base voice and eight
// sine slots.
#include "platform/SoundService.h"
#include "tonegen/ToneGen.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace tonegen;

namespace {

void Configure(TToneGen& t, bool largest) {
    t.SetFrequency(800);
    if (!largest) {
        t.SetDuration(1000);
        return;
    }
    t.SetDuration(32767);
    t.SetStereo(true);
    for (int i = 0; i < 8; ++i)
        t.SetAMParameter(static_cast<TTGAMLevel>(i), 10, 0.5f * static_cast<float>(i + 1), tgSine);
}

void Render(benchmark::State& state) {
    platform::SilentSoundService silent; // renders only, never sounds
    TToneGen t(silent.Output());
    Configure(t, state.range(0) != 0);
    for (auto _ : state) {
        t.Render(false);
        benchmark::DoNotOptimize(t.GetDataBuffer());
    }
}

void Memset(benchmark::State& state) {
    platform::SilentSoundService silent; // renders only, never sounds
    TToneGen t(silent.Output());
    Configure(t, state.range(0) != 0);
    t.Render(false);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(t.DataSize()));
    for (auto _ : state) {
        std::memset(buffer.data(), static_cast<int>(state.iterations() & 0x7F), buffer.size());
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(Memset)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Render)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
