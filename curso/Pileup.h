// SPDX-License-Identifier: MIT
// A pile-up: several stations call at once, each its own call sign, pitch, speed and
// strength, through the noise. The learner answers one call at a time; the station
// answered leaves and another joins; a station left unanswered for PileupPatience calls
// gives up and is missed. Each answer is scored: right (a calling station's call exactly),
// wrong (anything else), and the pile-up by the speed of the calls copied right.
#pragma once

#include "curso/Export.h"
#include "curso/Progress.h"

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace curso {

inline constexpr int MaxPileupStations = 8;
inline constexpr int PileupPatience = 3; // calls a station makes before it gives up
inline constexpr int PileupSpread = 400; // Hz: callers lie within this of the pitch
inline constexpr int PileupSpacing = 60; // Hz: at least this between two callers
inline constexpr int PileupNoiseDb = 20; // the noise under the strongest caller
inline constexpr std::string_view PileupContent = "pileup"; // its rounds' content

inline bool IsPileup(const Round& r) {
    return r.content == PileupContent;
}

struct PileupCaller {
    std::string call;
    int pitch = 0;         // Hz
    int wpm = 0;           // its own speed
    double strengthDb = 0; // -15..0: below the strongest a caller can be
    int unanswered = 0;    // calls made without an answer
};

struct PileupScore {
    int right = 0, wrong = 0, missed = 0;
    double rightWpm = 0; // the mean speed of the calls copied right
    double seconds = 0;  // the time the answers took, in all
};

enum class PileupAnswer { Right, Wrong };

class Pileup {
public:
    // `stations` (1..MaxPileupStations) calling around `frequency` Hz near `wpm`.
    Pileup(int stations, int frequency, int wpm, std::uint64_t seed);

    const std::vector<PileupCaller>& Calling() const { return calling_; }

    // The learner's answer `typed` (one call sign, either case), `seconds` after the
    // calls began. Right: that station leaves and another joins.
    PileupAnswer Answer(std::string_view typed, double seconds);
    // A call went by with no answer: each station calling has called once more; those that
    // called PileupPatience times leave, missed, and others join.
    void NoAnswer();

    const PileupScore& Score() const { return score_; }

private:
    PileupCaller NewCaller();
    std::mt19937 random_;
    int frequency_, wpm_;
    std::vector<PileupCaller> calling_;
    PileupScore score_;
    double rightWpmSum_ = 0;
};

// The pile-up's round for the history (content "pileup"): each call answered or missed
// is one sent; nothing when nothing was answered.
std::optional<Round> PileupRound(const PileupScore& score, Stamp when);

// Hands the samples of one call of all `callers` to `sink`: each sends its call (twice, now
// and then) from a moment of its own within the first second, through the noise of a
// receiver tuned to `frequency`, PileupNoiseDb (or `noiseDb`) under the strongest caller
// in a 500 Hz band, and `pause` seconds of the noise after the last one ends (the time to
// answer).
bool RenderPileupCall(const std::vector<PileupCaller>& callers, int frequency,
                      std::optional<int> noiseDb, double pause, std::uint32_t rate,
                      std::uint64_t seed, const SampleSink& sink);

} // namespace curso
