// SPDX-License-Identifier: MIT
// Translation speed per byte, for 1 MiB of text and 1 MiB of Morse: both directions must
// stay linear so that pasting a large text never freezes the window.
#include "morse/Morse.h"

#include <benchmark/benchmark.h>

using namespace morse;

namespace {

constexpr std::size_t MiB = 1 << 20;

// The time per byte of the input, as a counter of its own beside the benchmark's total.
void CountPerByte(benchmark::State& state, std::size_t bytes) {
    state.counters["ns_per_byte"] =
        benchmark::Counter(static_cast<double>(state.iterations() * bytes),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

std::string Repeat(const std::string& unit, std::size_t size) {
    std::string s;
    while (s.size() < size)
        s += unit;
    s.resize(size);
    return s;
}

void TextToMorseMiB(benchmark::State& state) {
    const std::string text =
        Repeat("The quick brown fox jumps over the lazy dog 0123456789. ", MiB);
    for (auto _ : state)
        benchmark::DoNotOptimize(TextToMorse(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    CountPerByte(state, text.size());
}

void MorseToTextMiB(benchmark::State& state) {
    const std::string morse =
        Repeat(TextToMorse("The quick brown fox jumps over the lazy dog 0123456789. "), MiB);
    for (auto _ : state)
        benchmark::DoNotOptimize(MorseToText(morse));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * morse.size()));
    CountPerByte(state, morse.size());
}

// A pathological field: one huge run of spaces and one huge token.
void MorseToTextOneTokenMiB(benchmark::State& state) {
    const std::string morse = std::string(MiB / 2, ' ') + std::string(MiB / 2, '.');
    for (auto _ : state)
        benchmark::DoNotOptimize(MorseToText(morse));
    CountPerByte(state, morse.size());
}

BENCHMARK(TextToMorseMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(MorseToTextMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(MorseToTextOneTokenMiB)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
