// SPDX-License-Identifier: MIT
// What a copying round plays, by the kind the learner chose:
//   Groups     five-character groups of the lesson's characters, weighted to the newest and
//              the weak ones (Adaptive.h);
//   Words      common Portuguese words and the abbreviations and Q codes of the air, only
//              those written wholly in the lesson's characters;
//   CallSigns  call signs in their real shapes (CallSigns.h), in the lesson's characters;
//   Qso        whole contacts one after another, in all the characters: real traffic for a
//              learner who wants to hear it, whatever the lesson.
// Where the lesson cannot make the chosen kind (fewer than MinimumWords words, or no digit
// or whole prefix for a call sign yet), the round plays groups and says why, in a sentence
// for the learner.
#pragma once

#include "curso/Adaptive.h"
#include "curso/CallSigns.h"
#include "curso/Lists.h"
#include "curso/Score.h"
#include "curso/Timing.h"

#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace curso {

enum class ContentKind { Groups, Words, CallSigns, Qso };

// A stable name for each kind ("grupos", "palavras", "indicativos", "qso"), fit for a file
// name or a stored setting, and back; nothing for a name that is none of them.
std::string_view ContentName(ContentKind kind);
std::optional<ContentKind> ContentFromName(std::string_view name);

// Fewer distinct words than this within a lesson would repeat too soon: groups instead.
inline constexpr std::size_t MinimumWords = 10;

// The distinct entries of `list` written wholly in `characters`, in the list's order.
std::vector<std::string> WordsWithin(const std::vector<std::string>& list,
                                     std::string_view characters);

struct RoundContent {
    std::string text;   // what the round sends, items separated by spaces
    ContentKind played; // the kind it holds: Groups when it fell back
    std::string notice; // why it fell back, in Portuguese (UTF-8); empty when it did not
};

// A copying round of `kind` at `lesson` that takes `seconds` at `timing` (at least one
// item). `recent` is the per-character tally of the latest rounds, for the groups' weights.
RoundContent NewRoundContent(ContentKind kind, int lesson, const Timing& timing, double seconds,
                             const std::map<char, CharacterTally>& recent, std::mt19937& random);
// The same from other lists than the shipped ones.
RoundContent NewRoundContent(const ContentLists& lists, ContentKind kind, int lesson,
                             const Timing& timing, double seconds,
                             const std::map<char, CharacterTally>& recent, std::mt19937& random);

} // namespace curso
