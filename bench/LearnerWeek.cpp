// SPDX-License-Identifier: MIT
// A learner's first week with QUIVEL Curso, simulated with the course's own drill, score
// and history: four one-minute rounds a day, copying better each day, but hearing U as A
// and R as K more often than the rest. Prints, round by round, the lesson, the score, the
// characters the history calls weak and how often the weak ones came back in the next
// round against their share if drawn evenly; with a path, writes the progress file the
// learner would have (the Progresso tab's screenshot uses it).
//   build/dev/bench/learner_week [PROGRESS_FILE]
#include "curso/Adaptive.h"
#include "curso/History.h"
#include "curso/Koch.h"
#include "curso/Progress.h"
#include "curso/Score.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

using namespace curso;

namespace {

// What the simulated learner copies: each character right with its own chance, a wrong
// one copied as its usual confusion.
std::string Copy(const std::string& sent, int day, std::mt19937& random) {
    std::uniform_real_distribution<double> chance(0, 1);
    std::string copied;
    for (const char c : sent) {
        if (c == ' ') {
            copied += c;
            continue;
        }
        const double skill = 0.87 + 0.02 * day; // better every day
        const double right = c == 'U' || c == 'R' ? skill - 0.15 : skill;
        if (chance(random) < right)
            copied += c;
        else
            copied += c == 'U' ? 'A' : c == 'R' ? 'K' : 'E';
    }
    return copied;
}

} // namespace

int main(int argc, char** argv) {
    std::mt19937 random(20261217);
    Progress progress;
    progress.lesson = 3;
    Stamp when = 1765180800000; // a Monday at 8:00 UTC
    std::printf("day round lesson score  weak(accuracy)        weak share / even share\n");
    double weakShare = 0, evenShare = 0;
    int judged = 0;
    for (int day = 0; day < 7; ++day) {
        for (int n = 0; n < 4; ++n) {
            const std::map<char, CharacterTally> recent = RecentTallies(progress.rounds);
            const std::vector<WeakCharacter> weakBefore = WeakCharacters(progress.rounds);
            const std::string sent =
                AdaptiveRound(progress.lesson, TimingFor(20, 10), 60, recent, random);
            const CopyScore score = ScoreCopy(sent, Copy(sent, day, random));
            std::optional<Round> round = RoundFrom(score, when + n * 3600000);
            round->lesson = progress.lesson;
            round->wordsPerMinute = 20;
            round->effectiveWordsPerMinute = 10;
            round->content = "grupos";
            progress.rounds.push_back(*round);
            // How often the characters called weak before this round came in it.
            std::string weakText;
            if (!weakBefore.empty()) {
                int weakSent = 0;
                for (const WeakCharacter& w : weakBefore)
                    if (const auto t = round->characters.find(w.character);
                        t != round->characters.end())
                        weakSent += t->second.sent;
                const double share = double(weakSent) / round->sent;
                const double even =
                    double(weakBefore.size()) / double(LessonCharacters(progress.lesson).size());
                weakShare += share;
                evenShare += even;
                ++judged;
                weakText = std::to_string(int(100 * share)) + " % / " +
                           std::to_string(int(100 * even)) + " %";
            }
            std::string weakNames;
            for (const WeakCharacter& w : WeakCharacters(progress.rounds))
                weakNames += std::string(1, w.character) + "(" +
                             std::to_string(int(100 * w.Accuracy())) + "%) ";
            std::printf("%3d %5d %6d %5.1f  %-22s %s\n", day + 1, n + 1, progress.lesson,
                        100 * round->Score(), weakNames.c_str(), weakText.c_str());
            if (Passes(round->Score()) && progress.lesson < LastLesson) ++progress.lesson;
        }
        when += 24 * 3600000LL;
    }
    if (judged)
        std::printf("weak characters came back in %.0f %% of the characters, against %.0f %% "
                    "if drawn evenly (%d rounds)\n",
                    100 * weakShare / judged, 100 * evenShare / judged, judged);
    // Saved as a window saves what it chose and scored.
    progress.changed[Setting::Lesson] = when;
    if (argc > 1 && !SaveProgress(argv[1], progress, progress.rounds).saved) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
