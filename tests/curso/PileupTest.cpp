// SPDX-License-Identifier: MIT
#include "curso/Pileup.h"
#include "curso/CallSigns.h"
#include "curso/InBand.h"
#include "curso/Koch.h"
#include "curso/Lists.h"
#include "curso/Timing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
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
    std::vector<double> ends = PileupCallEnds(p.NewCall(11), 11);
    const PileupCaller first = p.Calling()[1];
    std::string typed = " " + first.call + " ";
    std::transform(typed.begin(), typed.end(), typed.begin(), ::tolower);
    // Answered 1.5 s after that station stopped sending: the time it took.
    EXPECT_EQ(p.Answer(typed, ends[1] + 1.5), PileupAnswer::Right);
    EXPECT_EQ(p.Calling().size(), 3u);
    EXPECT_FALSE(Calls(p).count(first.call));
    EXPECT_NEAR(p.Score().seconds, 1.5, 1e-9);

    ends = PileupCallEnds(p.NewCall(12), 12);
    const std::set<std::string> before = Calls(p);
    std::string wrong = p.Calling()[0].call;
    wrong.back() = wrong.back() == 'Q' ? 'X' : 'Q'; // one letter off
    // A wrong answer is timed from the end of the last call, and costs once: wrong, and
    // no station's patience, however often it happens.
    const double last = *std::max_element(ends.begin(), ends.end());
    EXPECT_EQ(p.Answer(wrong, last + 2), PileupAnswer::Wrong);
    EXPECT_NEAR(p.Score().seconds, 3.5, 1e-9);
    EXPECT_TRUE(p.CallEnded().empty());
    for (int i = 1; i < PileupPatience; ++i) {
        p.NewCall(12 + static_cast<std::uint64_t>(i));
        EXPECT_EQ(p.Answer(wrong, 0.5), PileupAnswer::Wrong); // before they finished: no time
        EXPECT_TRUE(p.CallEnded().empty());
    }
    EXPECT_EQ(Calls(p), before); // a wrong answer sends nobody away
    EXPECT_EQ(p.Score().wrong, PileupPatience);
    EXPECT_EQ(p.Score().missed, 0);
    EXPECT_NEAR(p.Score().seconds, 3.5, 1e-9);

    // Unanswered for PileupPatience calls, every caller gives up and is missed.
    for (int i = 0; i < PileupPatience; ++i) {
        p.NewCall(20 + static_cast<std::uint64_t>(i));
        const std::vector<std::string> gaveUp = p.CallEnded();
        EXPECT_EQ(gaveUp.size(), i + 1 == PileupPatience ? 3u : 0u);
    }
    EXPECT_EQ(p.Score().missed, 3);
    for (const std::string& call : before)
        EXPECT_FALSE(Calls(p).count(call));

    const PileupScore& s = p.Score();
    EXPECT_EQ(s.right, 1);
    EXPECT_DOUBLE_EQ(s.rightWpm, first.wpm);
    const std::optional<Round> round = PileupRound(s, 1000);
    ASSERT_TRUE(round);
    EXPECT_EQ(round->content, "pileup");
    EXPECT_EQ(round->sent, 1 + PileupPatience + 3);
    EXPECT_EQ(round->right, 1);
    EXPECT_EQ(round->missed, 3);
    EXPECT_FALSE(PileupRound({}, 1000)); // nothing answered: not a score
}

// "?" asks every station to repeat; a part of a call with "?" asks those whose call holds
// it; neither is scored, and the stations that waited keep their patience.
TEST(Pileup, AQuestionMarkAsksAllOrTheMatchingStationsToRepeat) {
    Pileup p(MaxPileupStations, 700, 20, 5);
    p.NewCall(1);
    EXPECT_EQ(p.Answer("?", 3), PileupAnswer::Repeat);
    EXPECT_EQ(p.NewCall(2).size(), p.Calling().size());

    const std::string call = p.Calling()[2].call;
    const std::string head = call.substr(0, 3), tail = call.substr(call.size() - 2);
    struct Partial {
        std::string typed, part;
    };
    for (const Partial& partial : {Partial{head + "?", head}, Partial{"?" + tail, tail}}) {
        SCOPED_TRACE(partial.typed);
        EXPECT_EQ(p.Answer(partial.typed, 3), PileupAnswer::Repeat);
        std::set<std::string> want;
        for (const PileupCaller& c : p.Calling())
            if (c.call.find(partial.part) != std::string::npos) want.insert(c.call);
        ASSERT_TRUE(want.count(call));
        std::map<std::string, int> unanswered;
        for (const PileupCaller& c : p.Calling())
            unanswered[c.call] = c.unanswered;
        std::set<std::string> got;
        for (const PileupCaller& c : p.NewCall(3))
            got.insert(c.call);
        EXPECT_EQ(got, want);
        // That call goes unanswered: only those that sent in it called once more.
        p.CallEnded();
        for (const PileupCaller& c : p.Calling())
            EXPECT_EQ(c.unanswered, unanswered[c.call] + (want.count(c.call) ? 1 : 0)) << c.call;
    }
    // A part no station has: all repeat.
    EXPECT_EQ(p.Answer("QQQQQ?", 3), PileupAnswer::Repeat);
    EXPECT_EQ(p.NewCall(5).size(), p.Calling().size());
    EXPECT_EQ(p.Score().right + p.Score().wrong + p.Score().missed, 0);
    EXPECT_EQ(p.Score().seconds, 0);
}

// Calls come from the lesson's characters once it holds a digit and a whole prefix; before
// that, from all, and the pile-up says so.
TEST(Pileup, CallsAreMadeOfTheLessonsCharactersOnceTheyMakeCallSigns) {
    int first = 0;
    for (int lesson = FirstLesson; lesson <= LastLesson && !first; ++lesson)
        if (Pileup(1, 700, 20, 1, LessonCharacters(lesson)).CallsWithinCharacters()) first = lesson;
    ASSERT_GT(first, FirstLesson);
    const std::string_view early = LessonCharacters(first - 1);
    EXPECT_EQ(std::count_if(early.begin(), early.end(), ::isdigit) > 0,
              WhatCallSignsLack(ShippedLists(), early) == CallSignLack::Prefix);
    const std::string_view characters = LessonCharacters(first);
    EXPECT_TRUE(std::any_of(characters.begin(), characters.end(), ::isdigit));
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        Pileup p(MaxPileupStations, 700, 20, seed, characters);
        p.NewCall(seed);
        p.Answer(p.Calling()[0].call, 1); // one answered, one joins: it too from the lesson
        for (const PileupCaller& c : p.Calling())
            for (const char ch : c.call)
                EXPECT_NE(characters.find(ch), std::string_view::npos) << c.call;
    }
    const Pileup atFirst(MaxPileupStations, 700, 20, 1, LessonCharacters(FirstLesson));
    EXPECT_FALSE(atFirst.CallsWithinCharacters());
    for (const PileupCaller& c : atFirst.Calling())
        EXPECT_TRUE(std::any_of(c.call.begin(), c.call.end(), ::isdigit)) << c.call;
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
    const std::vector<double> ends = PileupCallEnds(p.Calling(), 9);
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
        // It stops sending when PileupCallEnds says (the band's ringing and the envelope's
        // window a little later).
        const auto lastHeard = static_cast<double>(
            std::find_if(envelope.rbegin(), envelope.rend(), [&](double e) { return e > top / 2; })
                .base() -
            envelope.begin());
        EXPECT_NEAR(lastHeard / Rate, ends[static_cast<std::size_t>(&c - p.Calling().data())], 0.03)
            << c.call;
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
