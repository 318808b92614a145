// SPDX-License-Identifier: MIT
// QUIVEL Curso's progress as it grows: start (load), memory and a save that adds one round,
// for histories of 100,000, 230,000 and 1,000,000 rounds (about 16, 36 and 157 MB, as years
// of daily practice make them). Each size runs in a child process of its own, so that its
// peak memory is its own; the baseline is the same child reading the history's bytes
// whole, measured in the same run.
//   build/release/bench/progress_growth [FOLDER]   (default: a folder under /tmp)
#include "curso/Progress.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace curso;
namespace fs = std::filesystem;

namespace {

using Steady = std::chrono::steady_clock;

double Seconds(Steady::duration d) {
    return std::chrono::duration<double>(d).count();
}

// A copying round as the course keeps one: a few characters' tallies and a confusion.
Round SampleRound(Stamp when, std::mt19937& random) {
    static constexpr char Characters[] = "KMURESNAPTLWI.JZ=FOY,VG5/Q9";
    Round r;
    r.when = when;
    r.lesson = 5 + static_cast<int>(random() % 20);
    r.wordsPerMinute = 20;
    r.effectiveWordsPerMinute = 12;
    r.content = "grupos";
    for (int i = 0; i < 5; ++i) {
        const char c = Characters[random() % (sizeof Characters - 1)];
        CharacterTally& t = r.characters[c];
        t.sent += 10;
        t.right += 8 + static_cast<int>(random() % 3);
    }
    for (const auto& [c, t] : r.characters) {
        r.sent += t.sent;
        r.right += t.right;
    }
    r.wrong = r.sent - r.right;
    r.confusions[{'U', 'A'}] = 1;
    return r;
}

// The settings in their small file, the rounds in the history beside it.
void WriteProgress(const std::string& path, std::size_t rounds) {
    std::mt19937 random(7);
    Progress p;
    p.lesson = 24;
    p.changed[Setting::Lesson] = 1765000000000;
    std::ofstream(path, std::ios::binary) << ProgressText(p);
    std::ofstream out(HistoryPath(path), std::ios::binary);
    for (std::size_t i = 0; i < rounds; ++i)
        out << RoundLine(SampleRound(1600000000000 + static_cast<Stamp>(i) * 60000, random))
            << '\n';
}

struct Figures {
    double seconds = 0;
    long peakKb = 0;
    bool ok = false;
};

// Runs `work` in a child; the seconds it reports (negative: it failed), written back
// through a pipe, and the child's peak memory.
template <typename Work> Figures InChild(Work work) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        const double took = work();
        const double sent[2] = {took, took >= 0 ? 1.0 : 0.0};
        [[maybe_unused]] auto written = ::write(pipeEnds[1], sent, sizeof sent);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    double got[2] = {0, 0};
    [[maybe_unused]] auto read = ::read(pipeEnds[0], got, sizeof got);
    ::close(pipeEnds[0]);
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    return {got[0], usage.ru_maxrss, got[1] != 0};
}

} // namespace

int main(int argc, char** argv) {
    const fs::path folder =
        argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "quivel-progress-bench";
    std::printf("%-9s %6s | %-26s | %-36s | %s\n", "rounds", "MB", "read bytes (baseline)",
                "load: s, x baseline, MB peak, read", "save +1 round: s, x baseline");
    for (const std::size_t rounds : {100'000u, 230'000u, 1'000'000u}) {
        fs::remove_all(folder);
        fs::create_directories(folder / "quivel");
        const std::string path = (folder / "quivel" / "curso.txt").string();
        WriteProgress(path, rounds);
        const std::string history = HistoryPath(path);
        const double megabytes = static_cast<double>(fs::file_size(history)) / 1e6;
        const auto timed = [](auto step) {
            const auto start = Steady::now();
            const bool ok = step();
            return ok ? Seconds(Steady::now() - start) : -1.0;
        };
        const Figures bytes = InChild([&] {
            return timed([&] {
                std::ifstream in(history, std::ios::binary);
                std::string text(fs::file_size(history), '\0');
                in.read(text.data(), static_cast<std::streamsize>(text.size()));
                return !text.empty();
            });
        });
        const Figures load = InChild([&] {
            return timed([&] {
                const LoadedProgress loaded = LoadProgress(path);
                return loaded.found == LoadedProgress::Found::Read &&
                       !loaded.progress.rounds.empty();
            });
        });
        std::mt19937 random(9);
        const Figures save = InChild([&] {
            const Progress window = LoadProgress(path).progress;
            const std::vector<Round> added = {SampleRound(Now(), random)};
            return timed([&] { return SaveProgress(path, window, added).saved; });
        });
        std::printf("%-9zu %6.1f | %6.3f s %7.1f MB peak | %6.3f s %6.1fx %7.1f MB %-4s | "
                    "%6.3f s %6.1fx %s\n",
                    rounds, megabytes, bytes.seconds, static_cast<double>(bytes.peakKb) / 1024,
                    load.seconds, load.seconds / bytes.seconds,
                    static_cast<double>(load.peakKb) / 1024, load.ok ? "yes" : "NO", save.seconds,
                    save.seconds / bytes.seconds, save.ok ? "" : "NOT SAVED");
        std::fflush(stdout);
    }
    fs::remove_all(folder);
    return 0;
}
