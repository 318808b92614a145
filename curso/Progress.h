// SPDX-License-Identifier: MIT
// The learner's progress, kept between sessions in the user's data folder
// ($XDG_DATA_HOME/quivel/curso.txt, else ~/.local/share/quivel/curso.txt).
//
// A small text file of "name value" lines under a first line that names the format. A
// file that is damaged or is not ours is never read in part and never overwritten: it is
// set aside beside itself (curso.txt.danificado, or .danificado.1 and on when that name is
// taken) and the course starts afresh, saying so.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace curso {

struct Progress {
    int lesson = 1;
    int wordsPerMinute = 20;          // the character speed
    int effectiveWordsPerMinute = 10; // the Farnsworth speed
    int frequency = 700;              // Hz
    int minutes = 1;                  // the length of a copying round
    std::vector<double> lastScores;   // the latest rounds' scores, 0..1, oldest first

    bool operator==(const Progress&) const = default;
};

inline constexpr std::size_t KeptScores = 10;

// Where the progress lives, or nothing when neither XDG_DATA_HOME nor HOME is set.
std::optional<std::string> ProgressPath();

struct LoadedProgress {
    enum class Found {
        Nothing,   // no file yet: the first lesson's defaults
        Read,      // the file's progress
        SetAside,  // a damaged or foreign file, now at setAsideTo; defaults
        Unmovable, // a damaged or foreign file that could not be moved: defaults, and
                   // the file must not be written over
    };
    Progress progress;
    Found found = Found::Nothing;
    std::string setAsideTo;
};

// Reads the progress from `path`; a missing file gives the first lesson's defaults.
LoadedProgress LoadProgress(const std::string& path);
// Writes the progress whole (an earlier file stays whole if writing fails); false on
// failure.
bool SaveProgress(const std::string& path, const Progress& progress);

// The text of the file, and back; nothing for a text that is not a whole, valid one.
std::string ProgressText(const Progress& progress);
std::optional<Progress> ParseProgress(const std::string& text);

} // namespace curso
