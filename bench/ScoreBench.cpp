// SPDX-License-Identifier: MIT
// Scoring the longest round the course plays (30 minutes at 60 words per minute: 9000
// characters in groups of five) against a near-identical copy, a random copy of the same
// length and a 1 MB paste, each as a ratio to scoring a 500-character round in the same
// run. Every case must take under 100 ms, so that correcting a round never stalls the
// window; the table at the end says whether it does.
#include "curso/Score.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace curso;

namespace {

constexpr std::string_view Letters = "KMURESNAPTLWI.JZ=FOY,VG5/Q92H38B?47C1D60X";

// `characters` Koch characters in groups of five, as a round is sent.
std::string Round(std::size_t characters, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> letter(0, Letters.size() - 1);
    std::string text;
    for (std::size_t i = 0; i < characters; ++i) {
        if (i && i % 5 == 0) text.push_back(' ');
        text.push_back(Letters[letter(random)]);
    }
    return text;
}

// The round as a good learner copies it: one character in fifty missed, written wrong or
// written in excess.
std::string NearCopy(const std::string& round, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> slip(0, 149);
    std::string copy;
    for (const char c : round) {
        const int s = slip(random);
        if (s == 0) continue;
        if (s == 1) copy.push_back('E');
        copy.push_back(s == 2 ? 'T' : c);
    }
    return copy;
}

void Score(benchmark::State& state, const std::string& sent, const std::string& copied) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ScoreCopy(sent, copied));
    state.counters["sent"] = static_cast<double>(sent.size());
    state.counters["copied"] = static_cast<double>(copied.size());
}

void Baseline500(benchmark::State& state) {
    const std::string round = Round(500, 1);
    Score(state, round, NearCopy(round, 2));
}

void Near9000(benchmark::State& state) {
    const std::string round = Round(9000, 3);
    Score(state, round, NearCopy(round, 4));
}

void Random9000(benchmark::State& state) {
    Score(state, Round(9000, 5), Round(9000, 6));
}

void Paste1MB(benchmark::State& state) {
    const std::string round = Round(9000, 7);
    Score(state, round, NearCopy(round, 8) + Round(1 << 20, 9));
}

BENCHMARK(Baseline500)->Unit(benchmark::kMillisecond);
BENCHMARK(Near9000)->Unit(benchmark::kMillisecond);
BENCHMARK(Random9000)->Unit(benchmark::kMillisecond);
BENCHMARK(Paste1MB)->Unit(benchmark::kMillisecond);

// The console table, then each case's time as a ratio to the baseline and against 100 ms.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times_.emplace_back(run.benchmark_name(),
                                    run.GetAdjustedRealTime() *
                                        benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
                                        benchmark::GetTimeUnitMultiplier(run.time_unit));
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        if (times_.empty()) return;
        const double baseline = times_.front().second;
        bool allUnder = true;
        std::printf("\n%-14s %10s %10s %s\n", "case", "ms", "x baseline", "under 100 ms");
        for (const auto& [name, ms] : times_) {
            allUnder = allUnder && ms < 100;
            std::printf("%-14s %10.3f %10.1f %s\n", name.c_str(), ms, ms / baseline,
                        ms < 100 ? "yes" : "NO");
        }
        std::printf("%s\n", allUnder ? "every case under 100 ms" : "SOME CASE OVER 100 ms");
    }

private:
    std::vector<std::pair<std::string, double>> times_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
