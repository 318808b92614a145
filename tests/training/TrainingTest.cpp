// SPDX-License-Identifier: MIT
#include "training/Training.h"

#include "platform/Clock.h"
#include "tonegen/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>

using namespace tonegen;
using namespace morse;
using namespace training;

namespace {

// Checks the generator's steps, the shuffle built on them and the quiz that walks through a
// shuffled order. The fixture gives each of its tests a fresh virtual clock, and the shuffle seeds
// itself from that clock, so a test that sets the counter gets the same order on every run.
// RandomSeed is process-wide and outlives a test, so the tests that check it set or reseed it
// first.
struct TrainingFixture : ::testing::Test {
    platform::VirtualClock clock;
    TTrainingQuiz quiz{clock};
};

TEST(RandomBelow, StepsTheSeedAndScalesIntoRange) {
    RandomSeed = 0;
    EXPECT_EQ(RandomBelow(1), 0u);
    EXPECT_EQ(RandomSeed, 1u) << "advances even for a bound of 1";
    EXPECT_EQ(RandomBelow(65535), 2056u); // seed 134775814: 134775814 * 65535 >> 32
    EXPECT_EQ(RandomSeed, 134775814u);
    // The product outgrows 32 bits and only its low half is kept: -1 * 134775813 + 1 modulo 2^32
    // is 4160191484.
    RandomSeed = 0xFFFFFFFF;
    RandomBelow(10);
    EXPECT_EQ(RandomSeed, static_cast<std::uint32_t>(0xFFFFFFFFull * 134775813ull + 1));
}

TEST_F(TrainingFixture, ReseedUsesTheCounterOrElseTheTicks) {
    // Wider than the seed: the leading 0x12 is cut off and the low 32 bits remain.
    clock.SetPerformanceCounter(0x1234567890ull);
    ReseedRandom(clock);
    EXPECT_EQ(RandomSeed, 0x34567890u);
    clock.SetPerformanceCounter(std::nullopt);
    clock.SetTicks(777);
    ReseedRandom(clock);
    EXPECT_EQ(RandomSeed, 777u);
}

TEST_F(TrainingFixture, ShuffleFollowsTheDrawWithoutReplacementStepByStep) {
    clock.SetPerformanceCounter(5);
    std::vector<std::uint8_t> order = {10, 11, 12, 13, 14};
    ShuffleOrder(order, clock);
    // Seed 5, then seed = seed * 134775813 + 1 (mod 2^32) and j = (seed * m) >> 32 for
    // m = 5..1 gives j = 0, 0, 1, 1, 0, each taken from what is left.
    EXPECT_EQ(order, (std::vector<std::uint8_t>{10, 11, 13, 14, 12}));
}

TEST_F(TrainingFixture, ShuffleOfOneOrNoneNeitherChangesNorReseeds) {
    clock.SetPerformanceCounter(99);
    // A reseed would put 99 here and a draw would step it, so finding 1234 afterwards rules out
    // both.
    RandomSeed = 1234;
    std::vector<std::uint8_t> one = {7}, none;
    ShuffleOrder(one, clock);
    ShuffleOrder(none, clock);
    EXPECT_EQ(one, std::vector<std::uint8_t>{7});
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(RandomSeed, 1234u);
}

TEST_F(TrainingFixture, EachSetIsAPermutationOfItsLeadingEntries) {
    for (auto [item, n] : {std::pair{0, 26}, {1, 36}, {2, 48}}) {
        clock.SetPerformanceCounter(static_cast<std::uint64_t>(item) * 7919 + 3);
        quiz.StartTrainingOrder(item);
        ASSERT_EQ(quiz.TrainingOrder.size(), static_cast<std::size_t>(n));
        std::vector<std::uint8_t> sorted = quiz.TrainingOrder;
        // Sorted, a permutation of n entries must read 0, 1, ... n - 1; a repeated or missing
        // index would show as a difference.
        std::sort(sorted.begin(), sorted.end());
        std::vector<std::uint8_t> expected(n);
        std::iota(expected.begin(), expected.end(), 0);
        EXPECT_EQ(sorted, expected);
        EXPECT_EQ(quiz.TrainingIndex, 0);
    }
}

TEST_F(TrainingFixture, TwentySixRightAnswersAskEveryLetterOnceThenANewOrderBegins) {
    clock.SetPerformanceCounter(42);
    quiz.StartTrainingOrder(0);
    std::set<char> asked;
    for (int i = 0; i < 26; ++i) {
        const char letter = quiz.AskedCharacter().Letter;
        asked.insert(letter);
        EXPECT_EQ(quiz.JudgeAnswer(static_cast<char>(letter - 'A' + 'a')), Verdict::Right)
            << "lower case counts";
    }
    EXPECT_EQ(asked.size(), 26u);
    // The 26th right answer leads back to place 0, not on to 26, which would lie past the end of
    // the order.
    EXPECT_EQ(quiz.TrainingIndex, 0);
    EXPECT_EQ(quiz.TrainingOrder.size(), 26u);
}

TEST_F(TrainingFixture, WrongAnswersKeepThePosition) {
    quiz.StartTrainingOrder(2);
    quiz.TrainingIndex = 5;
    const char asked = quiz.AskedCharacter().Letter;
    for (char typed : {'\r', static_cast<char>(0xE1), '!', '\x1A'}) {
        // The shuffle decides what stands at place 5, so a typed character that happens to match
        // it is passed over.
        if (typed != asked) {
            EXPECT_EQ(quiz.JudgeAnswer(typed), Verdict::Wrong);
        }
    }
    EXPECT_EQ(quiz.TrainingIndex, 5);
}

} // namespace
