// SPDX-License-Identifier: MIT
// What the kept rounds say about the learner: the characters still weak, the commonest
// confusions, the characters' recent tallies for the drill, and the history as CSV.
#pragma once

#include "curso/Progress.h"

#include <map>
#include <string>
#include <vector>

namespace curso {

// How many of the latest rounds "recent" means: about a week of daily practice.
inline constexpr std::size_t RecentRounds = 10;
// Fewer sendings than this say too little about a character to call it weak.
inline constexpr int LeastSamples = 5;

// The copying rounds of a history, oldest first. Sending rounds and pile-ups are kept
// beside them: their scores count calls or keying, not characters copied, and would bend
// the plot and the weak characters.
std::vector<Round> CopyingRounds(const std::vector<Round>& history);
// The sending rounds, oldest first.
std::vector<Round> SendingRounds(const std::vector<Round>& history);
// The pile-ups, oldest first.
std::vector<Round> PileupRounds(const std::vector<Round>& history);

// Each character's sent and right counts, summed over the last `rounds` copying rounds.
std::map<char, CharacterTally> RecentTallies(const std::vector<Round>& history,
                                             std::size_t rounds = RecentRounds);

struct WeakCharacter {
    char character;
    CharacterTally tally;
    double Accuracy() const { return static_cast<double>(tally.right) / tally.sent; }
};
// Characters copied right less than the pass mark over the recent rounds, the weakest
// first (only those sent at least LeastSamples times).
std::vector<WeakCharacter> WeakCharacters(const std::vector<Round>& history,
                                          std::size_t rounds = RecentRounds);

struct Confusion {
    char sent;
    char copiedAs;
    int count;
};
// The commonest (sent, copied as) mistakes over the recent rounds, the commonest first.
std::vector<Confusion> CommonConfusions(const std::vector<Round>& history, std::size_t most,
                                        std::size_t rounds = RecentRounds);

// The history as CSV (comma-separated, a header line, dates in ISO 8601 UTC, the score as a
// decimal point fraction), one line a round, as spreadsheets read it; a sending round has
// its keying's measures in the last columns.
std::string HistoryCsv(const std::vector<Round>& history);
// The same a line at a time, for a history read a part at a time.
std::string CsvHeader();
std::string CsvLine(const Round& round);

} // namespace curso
