// SPDX-License-Identifier: MIT
// The history file (Progress.h): one "round ..." line a round, only ever appended to, read
// from any point a part at a time so that neither the start nor a save holds or parses a
// whole history of years.
#pragma once

#include "curso/Progress.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace curso {

// Reads the history from byte `from` on: counts every round line into `into`, keeps the
// latest KeptRounds of each kind after the rounds it holds (only those lines are parsed),
// and sets into.historyEnd to the end of the last whole line (a line cut short by a save
// that ended mid-write is not read). A missing file reads as empty. False, with the reason
// in Portuguese, when it cannot be read.
bool ReadHistory(const std::string& historyPath, std::uint64_t from, Progress& into,
                 std::string& why);

// Calls `each` with every round of the history, oldest first; false when it cannot be read.
bool ForEachHistoryRound(const std::string& historyPath,
                         const std::function<void(const Round&)>& each);

// Appends the rounds' lines after byte `end` (of the history, or of a settings file that
// keeps the rounds as earlier versions did), creating the file when it is missing; what
// lies after `end` (a line cut short by a save that ended mid-write) is taken off first.
// Only under the progress lock. False, with the file ending where it did, when any step
// fails (a full disk, a folder that takes no new file); else `end` is the new end.
bool AppendRoundLines(const std::string& historyPath, std::uint64_t& end,
                      const std::vector<Round>& rounds);

} // namespace curso
