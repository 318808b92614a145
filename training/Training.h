// SPDX-License-Identifier: MIT
// The ear-training quiz without its window: a random order of the chosen set of table
// entries, a position in it, and the verdict on a typed character.
#pragma once

#include "morse/Morse.h"
#include "platform/Clock.h"

#include <cstdint>
#include <vector>

namespace training {

// 26 (letters), 36 (and digits) or 48 (and punctuation) for the items 0, 1 and 2.
std::size_t TrainingSetSize(int item);

// A random permutation without replacement; reseeds the generator unless there is nothing
// to shuffle.
void ShuffleOrder(std::vector<std::uint8_t>& A, platform::IClock& clock);

enum class Verdict { Right, Wrong };

// The quiz's state, owned by the training window: it outlives closing the window, so the
// next opening finds the set and the verdict as they were.
class TTrainingQuiz {
public:
    // `clock` seeds each new order.
    explicit TTrainingQuiz(platform::IClock& clock) : clock_(clock) {}

    // Indices into MorseTable; between handlers always a permutation of 0 .. n-1.
    std::vector<std::uint8_t> TrainingOrder;
    std::uint8_t TrainingIndex = 0;

    // A fresh random order of the set of the given item, asked from its first position.
    void StartTrainingOrder(int item);
    // Moves to the next position, starting a new random order after the last one.
    void NextTrainingChar();
    // The table entry asked now.
    const morse::tcm& AskedCharacter() const;
    // Judges a typed character against the asked one (a to z count as A to Z) and moves on
    // after a right answer.
    Verdict JudgeAnswer(char typed);

private:
    platform::IClock& clock_;
};

} // namespace training
