// SPDX-License-Identifier: MIT
#include "training/Training.h"

#include "platform/Ascii.h"
#include "tonegen/Random.h"

namespace training {

// Runs the quiz as a walk through a shuffled list of table indices. StartTrainingOrder fills and
// shuffles the list, JudgeAnswer compares with the entry at TrainingIndex, and a right answer
// advances it. Items other than 1 and 2 get the smallest set.
std::size_t TrainingSetSize(int item) {
    switch (item) {
    case 1:
        return 36;
    case 2:
        return 48;
    default:
        return 26;
    }
}

void ShuffleOrder(std::vector<std::uint8_t>& A, platform::IClock& clock) {
    const std::size_t count = A.size();
    if (count <= 1) return;
    std::vector<std::uint8_t> W = A;
    tonegen::ReseedRandom(clock);
    auto m = static_cast<std::uint32_t>(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t j = tonegen::RandomBelow(m);
        A[i] = W[j];
        // Closing the gap keeps the undrawn values in the first m places: taking j = 1 from 0, 1,
        // 2 leaves 0, 2 in front for the next draw, below 2.
        for (std::size_t k = j; k + 1 < count; ++k)
            W[k] = W[k + 1];
        --m;
    }
}

void TTrainingQuiz::StartTrainingOrder(int item) {
    const std::size_t n = TrainingSetSize(item);
    TrainingOrder.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        TrainingOrder[i] = static_cast<std::uint8_t>(i);
    ShuffleOrder(TrainingOrder, clock_);
    TrainingIndex = 0;
}

void TTrainingQuiz::NextTrainingChar() {
    ++TrainingIndex;
    // With 26 entries, index 25 is still asked; reaching 26 starts a new order.
    if (TrainingIndex + 1 > static_cast<int>(TrainingOrder.size())) {
        ShuffleOrder(TrainingOrder, clock_);
        TrainingIndex = 0;
    }
}

const morse::tcm& TTrainingQuiz::AskedCharacter() const {
    // Before the first opening there is no order yet; the first entry stands in.
    if (TrainingIndex >= TrainingOrder.size()) return morse::MorseTable[0];
    return morse::MorseTable[TrainingOrder[TrainingIndex] % morse::MorseTable.size()];
}

Verdict TTrainingQuiz::JudgeAnswer(char typed) {
    if (platform::UpperCased(typed) == AskedCharacter().Letter) {
        NextTrainingChar();
        return Verdict::Right;
    }
    // The index stays put, so the same character is asked again.
    return Verdict::Wrong;
}

} // namespace training
