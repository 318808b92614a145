// SPDX-License-Identifier: MIT
// The learner's progress, kept between sessions in the user's data folder
// ($XDG_DATA_HOME/quivel/curso.txt, else ~/.local/share/quivel/curso.txt), in two files:
//
// The settings, a small text file of "name value" lines under a first line that names the
// format:
//
//   QUIVEL Curso progress 2
//   lesson 5                      the settings the learner chose last
//   wpm 20
//   ...
//   changed lesson 1765000000000 wpm 1765000000000 ...   when each setting was chosen
//
// The history beside it (curso-rodadas.txt), one line a corrected round, oldest first, only
// ever appended to:
//
//   round when=... lesson=5 ...
//
// Years of practice make the history big (a million rounds, over 100 MB), so nothing reads
// it whole at the start or at a save: a window holds the counts of every kind of round
// and only the latest KeptRounds of each kind (all the plot, the weak characters, the
// drill and the last sending and pile-up need), found by one pass that parses only those
// lines; a save reads only what other windows appended since. Earlier versions kept the
// rounds in the settings file: the first save that writes anything moves them to the
// history (written whole by a rename, so that an end at any moment leaves them in one of
// the two, and a move begun again does not add them twice), then writes the settings
// without them. A folder that takes no new file keeps them in the settings file as before.
//
// Several windows may run at once, and any may be closed or killed at any moment, so no
// window writes its own picture of the progress over the file: a save re-reads the settings
// under a lock, takes each setting from whichever side changed it last, joins the rounds
// other windows appended to this one's, and appends the rounds this window scored since its
// last save. Nothing new writes nothing. Lines and round fields of a later version that
// this one does not know are kept as they are.
//
// Only a file that is really damaged (not our header, or a value that cannot be read) is
// set aside beside itself (curso.txt.danificado, or .danificado.1 and on) and the course
// starts afresh, saying so. A file that cannot be read now (no permission, a link to a
// folder that is not mounted) is left where it is and not written over: it is most likely
// good progress that the learner can get back.
#pragma once

#include "curso/Score.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace curso {

// Milliseconds since the epoch, the moments the file keeps.
using Stamp = std::int64_t;
Stamp Now();

// One corrected copying round.
struct Round {
    Stamp when = 0;
    int lesson = 1;
    int wordsPerMinute = 0;
    int effectiveWordsPerMinute = 0;
    std::string content; // "grupos", "palavras", ... ("" when not known)
    int sent = 0, right = 0, wrong = 0, missed = 0, extra = 0;
    std::map<char, CharacterTally> characters;
    std::map<std::pair<char, char>, int> confusions; // (sent, copied as) -> how often
    // A sending round (content SendingContent): the keying as the reader measured it, in
    // words per minute and in the sender's own dots; 0 where not measured.
    double sentWordsPerMinute = 0, dashToDot = 0, elementGap = 0, charGap = 0, wordGap = 0;
    // A later version's details of the round ("name=value"), in the order it wrote them:
    // written back as they were, so that saving here loses nothing of its.
    std::vector<std::string> laterFields;

    // The round's score, as the pass mark reads it: extra characters count against it.
    double Score() const { return sent + extra ? static_cast<double>(right) / (sent + extra) : 0; }
    bool operator==(const Round&) const = default;
};

// The content of a sending round: the learner keyed, the reader copied.
inline constexpr std::string_view SendingContent = "transmissao";
inline bool IsSending(const Round& r) {
    return r.content == SendingContent;
}

// A round as the score found it; nothing when there is nothing to score (nothing was sent,
// or nothing at all was copied: a round stopped at once or not tried is not a score).
std::optional<Round> RoundFrom(const CopyScore& score, Stamp when);

// The settings a window keeps, each with the moment it was last chosen.
enum class Setting { Lesson, Wpm, EffectiveWpm, Frequency, Minutes, Content };
inline constexpr Setting AllSettings[] = {Setting::Lesson,       Setting::Wpm,
                                          Setting::EffectiveWpm, Setting::Frequency,
                                          Setting::Minutes,      Setting::Content};

// How many rounds of each kind (copying, sending, pile-up) a window keeps: a plot as wide
// as an 8K screen shows no more copying rounds than this.
inline constexpr std::size_t KeptRounds = 2000;

enum class RoundKind { Copying, Sending, Pileup };
RoundKind KindOf(std::string_view content);
inline RoundKind KindOf(const Round& r) {
    return KindOf(r.content);
}

// Every round of a history, by kind.
struct RoundCounts {
    std::size_t copying = 0, sending = 0, pileups = 0;
    std::size_t& operator[](RoundKind kind) {
        return kind == RoundKind::Copying   ? copying
               : kind == RoundKind::Sending ? sending
                                            : pileups;
    }
    std::size_t Total() const { return copying + sending + pileups; }
    bool operator==(const RoundCounts&) const = default;
};

// Where the history lies beside the settings file at `progressPath`.
std::string HistoryPath(const std::string& progressPath);
// A history that is not read up to any point yet: the next save reads it from the start.
inline constexpr std::uint64_t HistoryNotRead = ~std::uint64_t{0};

struct Progress {
    int lesson = 1;
    int wordsPerMinute = 20;               // the character speed
    int effectiveWordsPerMinute = 10;      // the Farnsworth speed
    int frequency = 700;                   // Hz
    int minutes = 1;                       // the length of a copying round
    std::string content = "grupos";        // what a copying round sends
    std::map<Setting, Stamp> changed;      // when each setting was chosen (absent: never)
    std::vector<std::string> unknownLines; // a later version's, kept as they were
    // The latest rounds (at least the last KeptRounds of each kind; the whole history while
    // it is short), oldest first, with the counts of every round, and how far into the
    // history file they were read (a round added here and not saved is not in the file).
    std::vector<Round> rounds;
    RoundCounts counts;
    std::uint64_t historyEnd = 0;

    bool operator==(const Progress&) const = default;
};

// Adds a round at the end of the history: counted, and kept while it is among the latest.
void AddRound(Progress& progress, Round round);
// The same history joined: `later`'s rounds after `earlier`'s.
void AddRounds(Progress& earlier, const Progress& later);

// Where the progress lives, or nothing when neither XDG_DATA_HOME nor HOME is set.
std::optional<std::string> ProgressPath();

struct LoadedProgress {
    enum class Found {
        Nothing,    // no file yet: the first lesson's defaults
        Read,       // the file's progress
        SetAside,   // a damaged or foreign file, now at setAsideTo; defaults
        Unmovable,  // a damaged or foreign file that could not be moved: defaults, and
                    // the file must not be written over
        Unreadable, // a file that cannot be read now (permissions, a dangling link, a
                    // folder not mounted): left in place, defaults, not written over
    };
    Progress progress;
    Found found = Found::Nothing;
    std::string setAsideTo;
    std::string why; // for Unreadable and Unmovable: the reason, in Portuguese
};

// Why the progress cannot be saved in its folder (it cannot be made, or takes no new file
// and holds no file the user may write in place), in Portuguese; nothing when it can.
// Makes the folder when it is missing.
std::optional<std::string> ProgressFolderProblem(const std::string& path);

// Reads the progress from `path`; a missing file gives the first lesson's defaults.
LoadedProgress LoadProgress(const std::string& path);

// How a save waits while another window or program holds the lock (ProgressLock.h): it
// tries again every LockRetry until `keepTrying` says to stop (never, when it is empty),
// and calls `heldLong` once when the lock has been held by another for LockHeldLong.
inline constexpr std::chrono::milliseconds LockRetry(25);
inline constexpr std::chrono::milliseconds LockHeldLong(1000);
struct LockWait {
    std::function<bool()> keepTrying;
    std::function<void()> heldLong;
};

// What a window has to save: the settings it holds (with the moments they were chosen)
// and the rounds it scored that are not in the file yet.
struct SaveResult {
    bool saved = false;
    bool lockBusy = false; // not saved: the lock was still held when the wait ended
    std::string why;       // when not saved: the reason, in Portuguese
    std::string distrust;  // why the lock's name was not trusted (saved all the same)
    Progress merged;       // what the file holds now (when saved)
};
// `carryHistoryFrom`: a save to a new place takes the history kept at that earlier place
// (its settings file's path) when the new place has none yet.
SaveResult SaveProgress(const std::string& path, const Progress& window,
                        const std::vector<Round>& newRounds, const LockWait& wait = {},
                        const std::string& carryHistoryFrom = {});

// Calls `each` with every round of the history at `path`, oldest first, read a part at a
// time; false when it could not be read.
bool ForEachRound(const std::string& path, const std::function<void(const Round&)>& each);

// The text of the file, and back; nothing for a text that is not a whole, valid one. The
// text holds the rounds too (as earlier versions kept them, and as what could not be saved
// is said); a text read gives all its rounds.
std::string ProgressText(const Progress& progress);
// One round's line ("round when=..."), and back.
std::string RoundLine(const Round& round);
std::optional<Round> ParseRoundLine(std::string_view line);
std::optional<Progress> ParseProgress(const std::string& text);

// The file's settings and rounds joined with a window's: for each setting the later
// choice wins (the file's on a tie); the window's new rounds are added after the file's.
Progress Merged(const Progress& file, const Progress& window, const std::vector<Round>& newRounds);

} // namespace curso
