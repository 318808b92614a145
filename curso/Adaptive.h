// SPDX-License-Identifier: MIT
// Practice that adapts: groups that dwell on what the learner has just met and on what
// the learner still gets wrong.
//
// Each of a lesson's characters is drawn with a weight:
//   - every character at least 1, so none drops out of practice;
//   - the lesson's newest character (the last of LessonCharacters) 3, but never more than
//     all the others together (at lesson 1, K and M are both new and weigh the same);
//   - a weak character, copied right less than 90 % of the times it was sent in the recent
//     rounds, 3 + 3·(0.9 − accuracy)/0.9 more: from 3 more just under 90 % to 6 more at
//     none right, so that any weak character outweighs the newest one, which the learner
//     may yet copy well. A character sent fewer than 5 times in those rounds is not
//     judged, as a miss or two in three would say little.
// A round is also sure to hold the newest character at least once. Characters outside the
// lesson are never drawn, whatever the history says about them.
#pragma once

#include "curso/Score.h"
#include "curso/Timing.h"

#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace curso {

inline constexpr double NewestWeight = 3;
inline constexpr double WeakAccuracy = 0.9;
inline constexpr int LeastSamplesJudged = 5;

using CharacterWeight = std::pair<char, double>;

// The lesson's characters in Koch order, each with its weight. `recent` is the per-character
// tally of the latest rounds, summed (CopyScore::byCharacter added up).
std::vector<CharacterWeight> CharacterWeights(int lesson,
                                              const std::map<char, CharacterTally>& recent);

// A group of GroupLength characters, each drawn by `weights`. Non-empty weights only.
std::string AdaptiveGroup(const std::vector<CharacterWeight>& weights, std::mt19937& random);

// A copying round of such groups that takes `seconds` at `timing` (RoundText), holding the
// lesson's newest character at least once.
std::string AdaptiveRound(int lesson, const Timing& timing, double seconds,
                          const std::map<char, CharacterTally>& recent, std::mt19937& random);

// A group for the sending tab from the characters learnt: the same weights without a
// history, the newest character at least once.
std::string SendingGroup(int lesson, std::mt19937& random);

} // namespace curso
