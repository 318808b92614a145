// SPDX-License-Identifier: MIT
// Scoring what a learner copied against what was sent, character by character.
//
// The two are aligned by the fewest edits (a character missed, one written in excess, one
// written wrong), so a missed or extra character costs one and does not shift the rest.
// Spaces and case do not count: the course scores characters, not where words part.
#pragma once

#include <map>
#include <string_view>
#include <utility>
#include <vector>

namespace curso {

struct CharacterTally {
    int sent = 0;  // how often it was sent
    int right = 0; // how often it was copied right
    bool operator==(const CharacterTally&) const = default;
};

struct CopyScore {
    int sent = 0;
    int right = 0;
    int wrong = 0;  // copied as another character
    int missed = 0; // not copied at all
    int extra = 0;  // copied where nothing was sent
    std::map<char, CharacterTally> byCharacter;
    // The alignment, pair by pair: (sent, copied), '\0' on the side that has nothing.
    std::vector<std::pair<char, char>> pairs;

    // The share copied right, of the sent characters and the extra ones together: a copy
    // padded with guesses does not pass (0 when there is nothing at all).
    double Fraction() const {
        return sent + extra ? static_cast<double>(right) / (sent + extra) : 0.0;
    }
};

CopyScore ScoreCopy(std::string_view sent, std::string_view copied);

} // namespace curso
