// SPDX-License-Identifier: MIT
// A pile-up: several stations call at once, each its own call sign, pitch, speed and
// strength, through the noise, as on the air. The learner answers one call at a time:
//   a calling station's call exactly: right; that station leaves and another joins;
//   "?": every station calls again; a part of a call with "?" ("PY2?", "?ABC"): the
//        stations whose call holds it call again, the others wait;
//   anything else: wrong, once; the call goes on and the learner may try again.
// A station left without any answer for PileupPatience calls gives up and is missed; a
// call in which the learner answered (even wrongly) costs no station its patience. The
// time an answer took counts from the end of the answered station's call (of the last
// call, for a wrong one), or from the answer before it in the same call.
//
// Calls are drawn from the lesson's characters where they make call signs (a digit and a
// whole prefix); before that, from all the characters.
#pragma once

#include "curso/Export.h"
#include "curso/Koch.h"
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

enum class PileupAnswer { Right, Wrong, Repeat };

class Pileup {
public:
    // `stations` (1..MaxPileupStations) calling around `frequency` Hz near `wpm`, their
    // calls made of `characters` where those make call signs.
    Pileup(int stations, int frequency, int wpm, std::uint64_t seed,
           std::string_view characters = KochOrder);

    const std::vector<PileupCaller>& Calling() const { return calling_; }
    // Whether the calls are made of the characters asked for (not all of them).
    bool CallsWithinCharacters() const { return withinCharacters_; }

    // A new call begins: the stations that send in it (all, or those a part of a call with
    // "?" asked to repeat), sent as RenderPileupCall sends them with `seed`.
    std::vector<PileupCaller> NewCall(std::uint64_t seed);
    // The learner's answer `typed` (either case, spaces ignored), `seconds` after the call
    // began.
    PileupAnswer Answer(std::string_view typed, double seconds);
    // The call ended with no answer of any kind: each station that sent in it has called
    // once more, and those that called PileupPatience times leave, missed; others join.
    // The calls of the stations that gave up.
    std::vector<std::string> CallEnded();

    const PileupScore& Score() const { return score_; }

private:
    PileupCaller NewCaller();
    std::mt19937 random_;
    int frequency_, wpm_;
    std::string characters_;
    bool withinCharacters_;
    std::vector<PileupCaller> calling_;
    std::vector<std::string> asked_;   // calls asked to repeat; none: all
    std::vector<std::string> sending_; // the calls that send in the current call
    std::vector<double> ends_;         // when each of them ends, s from the call's start
    std::optional<double> lastAnswer_; // s from the call's start
    bool answered_ = false;            // any answer in the current call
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

// When each of `callers` stops sending in that call from `seed`, in seconds from its start.
std::vector<double> PileupCallEnds(const std::vector<PileupCaller>& callers, std::uint64_t seed);

} // namespace curso
