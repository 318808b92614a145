// SPDX-License-Identifier: MIT
#include "curso/Pileup.h"
#include "curso/InBand.h"
#include "curso/Timing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

using namespace curso;

namespace {

std::set<std::string> Calls(const Pileup& p) {
    std::set<std::string> calls;
    for (const PileupCaller& c : p.Calling())
        calls.insert(c.call);
    return calls;
}

} // namespace

TEST(Pileup, CallersHaveRealCallsAndEachItsOwnPitchSpeedAndStrength) {
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        const Pileup p(MaxPileupStations, 700, 20, seed);
        ASSERT_EQ(p.Calling().size(), static_cast<std::size_t>(MaxPileupStations));
        EXPECT_EQ(Calls(p).size(), p.Calling().size()); // no call twice
        for (const PileupCaller& a : p.Calling()) {
            EXPECT_TRUE(std::any_of(a.call.begin(), a.call.end(), ::isdigit)) << a.call;
            EXPECT_LE(std::abs(a.pitch - 700), PileupSpread);
            EXPECT_LE(std::abs(a.wpm - 20), 6);
            EXPECT_GE(a.strengthDb, -15);
            EXPECT_LE(a.strengthDb, 0);
            for (const PileupCaller& b : p.Calling())
                if (&a != &b) {
                    EXPECT_GE(std::abs(a.pitch - b.pitch), PileupSpacing);
                }
        }
    }
}

TEST(Pileup, TheStationAnsweredLeavesAnotherJoinsAndEachAnswerIsScored) {
    Pileup p(3, 700, 20, 7);
    const PileupCaller first = p.Calling()[1];
    std::string typed = " " + first.call + " ";
    std::transform(typed.begin(), typed.end(), typed.begin(), ::tolower);
    EXPECT_EQ(p.Answer(typed, 4.5), PileupAnswer::Right);
    EXPECT_EQ(p.Calling().size(), 3u);
    EXPECT_FALSE(Calls(p).count(first.call));

    const std::set<std::string> before = Calls(p);
    std::string wrong = p.Calling()[0].call;
    wrong.back() = wrong.back() == 'Q' ? 'X' : 'Q'; // one letter off
    EXPECT_EQ(p.Answer(wrong, 2), PileupAnswer::Wrong);
    EXPECT_EQ(Calls(p), before); // a wrong answer sends nobody away

    // Unanswered for PileupPatience calls, every caller gives up and is missed.
    for (int i = 0; i < PileupPatience; ++i)
        p.NoAnswer();
    EXPECT_EQ(p.Score().missed, 3);
    for (const std::string& call : before)
        EXPECT_FALSE(Calls(p).count(call));

    const PileupScore& s = p.Score();
    EXPECT_EQ(s.right, 1);
    EXPECT_EQ(s.wrong, 1);
    EXPECT_DOUBLE_EQ(s.rightWpm, first.wpm);
    EXPECT_DOUBLE_EQ(s.seconds, 6.5);
    const std::optional<Round> round = PileupRound(s, 1000);
    ASSERT_TRUE(round);
    EXPECT_EQ(round->content, "pileup");
    EXPECT_EQ(round->sent, 5);
    EXPECT_EQ(round->right, 1);
    EXPECT_EQ(round->missed, 3);
    EXPECT_FALSE(PileupRound({}, 1000)); // nothing answered: not a score
}

TEST(Pileup, EachCallerIsHeardAtItsPitchForAsLongAsItsCallTakes) {
    constexpr std::uint32_t Rate = 16000;
    const Pileup p(4, 700, 20, 3);
    std::vector<float> samples;
    ASSERT_TRUE(
        RenderPileupCall(p.Calling(), 700, 30, 0.5, Rate, 9, [&](const float* s, std::size_t n) {
            samples.insert(samples.end(), s, s + n);
            return true;
        }));
    for (const PileupCaller& c : p.Calling()) {
        // The time its pitch, alone in a 30 Hz band, stands over half its loudest.
        const std::vector<double> band = test::InBand(samples, c.pitch, 30, Rate);
        std::vector<double> envelope(band.size());
        const std::size_t window = Rate / 100;
        double top = 0;
        for (std::size_t i = 0; i < band.size(); ++i) {
            double peak = 0;
            for (std::size_t k = i >= window ? i - window : 0; k <= i; ++k)
                peak = std::max(peak, std::abs(band[k]));
            envelope[i] = peak;
            top = std::max(top, peak);
        }
        const double heard =
            static_cast<double>(std::count_if(envelope.begin(), envelope.end(),
                                              [&](double e) { return e > top / 2; })) /
            Rate;
        double once = 0;
        for (const Element& e : Rhythm(c.call, TimingFor(c.wpm, c.wpm)))
            once += e.tone;
        // Sent once or twice; the band's ringing lengthens each tone a little.
        const bool onceOrTwice =
            std::abs(heard - once) < 0.25 * once || std::abs(heard - 2 * once) < 0.25 * 2 * once;
        EXPECT_TRUE(onceOrTwice) << c.call << " at " << c.pitch << " Hz: heard " << heard
                                 << " s, its call " << once << " s";
    }
}
