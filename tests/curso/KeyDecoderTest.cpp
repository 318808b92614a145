// SPDX-License-Identifier: MIT
#include "curso/KeyDecoder.h"
#include "curso/Timing.h"

#include <gtest/gtest.h>

#include <random>

using namespace curso;

namespace {

// The presses of a text keyed at `wpm` with standard spacing, every element and gap
// stretched or shrunk at random by up to `jitter` (0.1: ±10 %).
std::vector<Press> Keyed(std::string_view text, int wpm, double jitter, std::mt19937& random,
                         double from = 0) {
    std::uniform_real_distribution<double> spread(1 - jitter, 1 + jitter);
    const Timing t = TimingFor(wpm, wpm);
    std::vector<Press> presses;
    double at = from;
    for (const Element& e : Rhythm(text, t)) {
        const double tone = e.tone * spread(random);
        presses.push_back({at, at + tone});
        at += tone + (e.gapAfter > 0 ? e.gapAfter : t.wordGap) * spread(random);
    }
    return presses;
}

TEST(KeyDecoder, ReadsParisAtEachSpeedWithTenPercentJitter) {
    for (const int wpm : {15, 20, 25, 30}) {
        for (unsigned seed = 0; seed < 50; ++seed) {
            std::mt19937 random(seed);
            // The decoder starts from another speed than the sender's: it learns it.
            const KeyReading r = ReadKeying(Keyed("PARIS PARIS", wpm, 0.1, random), 1.2 / 12);
            ASSERT_EQ(r.text, "PARIS PARIS") << wpm << " wpm, seed " << seed;
            EXPECT_NEAR(ScoreSending(r).wordsPerMinute, wpm, 0.1 * wpm);
        }
    }
}

TEST(KeyDecoder, FollowsASenderWhoChangesSpeedMidGroup) {
    for (unsigned seed = 0; seed < 50; ++seed) {
        std::mt19937 random(seed);
        std::vector<Press> presses = Keyed("PARIS", 15, 0.05, random);
        const std::vector<Press> faster =
            Keyed("PARIS", 20, 0.05, random, presses.back().up + TimingFor(15, 15).wordGap);
        presses.insert(presses.end(), faster.begin(), faster.end());
        EXPECT_EQ(ReadKeying(presses, 1.2 / 15).text, "PARIS PARIS") << "seed " << seed;
    }
}

TEST(KeyDecoder, ElementsOfOneKindGoByTheSpeedLearntSoFar) {
    std::mt19937 random(1);
    EXPECT_EQ(ReadKeying(Keyed("EISH", 20, 0.1, random), 0.060).text, "EISH");
    EXPECT_EQ(ReadKeying(Keyed("TMO", 20, 0.1, random), 0.060).text, "TMO");
    EXPECT_EQ(ReadKeying({}, 0.060).text, "");
}

TEST(KeyDecoder, ScoresTheSendersOwnRatiosAgainstTheIdeal) {
    // At 20 wpm (dot 60 ms): dashes of 210 ms (3.5 dots), element gaps of 60 ms,
    // character gaps of 240 ms (4 dots) and one word gap of 480 ms (8 dots). "AN N".
    const std::vector<Press> presses = {{0.000, 0.060}, {0.120, 0.330},  // A
                                        {0.570, 0.780}, {0.840, 0.900},  // N
                                        {1.380, 1.590}, {1.650, 1.710}}; // N
    const KeyReading r = ReadKeying(presses, 0.060);
    EXPECT_EQ(r.text, "AN N");
    const SendingScore s = ScoreSending(r);
    EXPECT_NEAR(s.wordsPerMinute, 20, 1e-9);
    EXPECT_NEAR(s.dashToDot, 3.5, 1e-9);
    EXPECT_NEAR(s.elementGap, 1, 1e-9);
    EXPECT_NEAR(s.charGap, 4, 1e-9);
    EXPECT_NEAR(s.wordGap, 8, 1e-9);
}

TEST(KeyDecoder, ACodeNoCharacterHasReadsAsQuestionMark) {
    // Eight dots: no character has that code.
    std::vector<Press> presses;
    for (int i = 0; i < 8; ++i)
        presses.push_back({i * 0.12, i * 0.12 + 0.06});
    EXPECT_EQ(ReadKeying(presses, 0.060).text, "?");
}

} // namespace
