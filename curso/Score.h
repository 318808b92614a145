// SPDX-License-Identifier: MIT
// Scoring what a learner copied against what was sent, character by character.
//
// The two are aligned by the fewest edits (a character missed, one written in excess, one
// written wrong), so a missed or extra character costs one and does not shift the rest.
// Spaces and case do not count: the course scores characters, not where words part.
//
// Among alignments of equal cost, the one kept keeps the most of the copy's groups (as the
// learner spaced them) against the groups as sent, so that an error is blamed in the group
// where the learner made it; beyond that it is found walking back from the ends, taking a
// pair (right or wrong) before a miss, and a miss before an extra. (That tie-break fills a
// band of the table around its diagonal, as wide as the edits: for a copy so far off that
// the band would pass 1 MB, the groups are left out of it.)
//
// A NotCopiedSign typed for a character says it was not copied: it counts as missed, not
// as a character copied wrong.
//
// Time grows as sent × copied / 64 (a bit-parallel table: 64 rows a machine word) and the
// table's memory as sent × √copied bits (every √copied-th column is kept; the walk back
// works the others out again): under 1 MB for the longest round. A copy more than twice
// as long as the round (plus a margin) is aligned on its first part only, the rest counted
// as extra: such a copy fails whatever the alignment, and a pasted megabyte still scores
// in milliseconds.
#pragma once

#include <cstddef>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

namespace curso {

// What the learner types for a character heard but not copied.
inline constexpr char NotCopiedSign = '?';

struct CharacterTally {
    int sent = 0;  // how often it was sent
    int right = 0; // how often it was copied right
    bool operator==(const CharacterTally&) const = default;
};

struct CopyScore {
    int sent = 0;
    int right = 0;
    int wrong = 0;  // copied as another character
    int missed = 0; // not copied at all, or typed as NotCopiedSign
    int extra = 0;  // copied where nothing was sent
    std::map<char, CharacterTally> byCharacter;
    // The wrong pairs, counted: (sent, copied as) → how often.
    std::map<std::pair<char, char>, int> confusions;
    // The alignment, pair by pair: (sent, copied), '\0' on the side that has nothing.
    // Characters are upper case, without spaces.
    std::vector<std::pair<char, char>> pairs;
    // For each pair, whether its copied character begins one of the copy's groups (the
    // learner typed a space before it).
    std::vector<bool> startsCopiedGroup;

    // The share copied right, of the sent characters and the extra ones together: a copy
    // padded with guesses does not pass (0 when there is nothing at all).
    double Fraction() const {
        return sent + extra ? static_cast<double>(right) / (sent + extra) : 0.0;
    }
};

// How many copied characters (spaces left out) are aligned against `sentCharacters`; the
// ones after them count as extra. Beyond this length, extras alone outnumber the sent
// characters, so the copy's score is under one half whatever the alignment.
std::size_t AlignedCopyLength(std::size_t sentCharacters);

CopyScore ScoreCopy(std::string_view sent, std::string_view copied);

} // namespace curso
