// SPDX-License-Identifier: MIT
#include "curso/IambicKeyer.h"
#include "curso/KeyDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace curso;

namespace {

// Paddle moves on a virtual timeline (at 20 wpm a dot is 60 ms), the keyer advanced in
// steps of one millisecond as a window timer would; the elements as '.' and '_'.
struct Move {
    double at;
    Paddle paddle;
    bool down;
};

std::vector<KeyerElement> KeyOn(IambicKeyer& keyer, const std::vector<Move>& moves, double until) {
    std::vector<KeyerElement> out;
    std::size_t next = 0;
    for (double now = 0; now <= until; now += 0.001) {
        for (; next < moves.size() && moves[next].at <= now; ++next) {
            const auto started = keyer.Move(moves[next].paddle, moves[next].down, moves[next].at);
            out.insert(out.end(), started.begin(), started.end());
        }
        const auto started = keyer.Advance(now);
        out.insert(out.end(), started.begin(), started.end());
        // An element withdrawn is no element, as the sending tab takes it back.
        if (const auto withdrawn = keyer.TakeWithdrawn())
            std::erase_if(out, [&](const KeyerElement& e) { return e.start == withdrawn->start; });
    }
    return out;
}

std::string Code(const std::vector<KeyerElement>& elements) {
    std::string code;
    for (const KeyerElement& e : elements)
        code.push_back(e.dash ? '_' : '.');
    return code;
}

constexpr Paddle Dot = Paddle::Dot, Dash = Paddle::Dash;

TEST(IambicKeyer, PaddlesMakeTheirElementsInModeAAndB) {
    struct Case {
        const char* what;
        IambicMode mode;
        std::vector<Move> moves;
        std::string code;
    };
    const Case cases[] = {
        // Held for 400 ms: dots every 120 ms from the press (0, 120, 240, 360).
        {"dot held", IambicMode::A, {{0, Dot, true}, {0.400, Dot, false}}, "...."},
        // Dashes every 240 ms (0, 240).
        {"dash held", IambicMode::B, {{0, Dash, true}, {0.400, Dash, false}}, "__"},
        // Squeezed dot first, let go both at 300 ms, during the dash (120-300 ms,
        // its silence to 360): mode A stops there, mode B adds the dot.
        {"squeeze, mode A",
         IambicMode::A,
         {{0, Dot, true}, {0.010, Dash, true}, {0.300, Dot, false}, {0.300, Dash, false}},
         "._"},
        {"squeeze, mode B",
         IambicMode::B,
         {{0, Dot, true}, {0.010, Dash, true}, {0.300, Dot, false}, {0.300, Dash, false}},
         "._."},
        // A dash, the dot paddle tapped during it: the dot memory sends it after (C's end).
        {"dot memory",
         IambicMode::A,
         {{0, Dash, true}, {0.050, Dot, true}, {0.080, Dot, false}, {0.150, Dash, false}},
         "_."},
        // A dot, the dash paddle tapped during it: the dash follows.
        {"dash memory",
         IambicMode::A,
         {{0, Dot, true}, {0.020, Dot, false}, {0.030, Dash, true}, {0.040, Dash, false}},
         "._"},
        // A dot tapped again during its own silence: a second dot.
        {"same paddle again",
         IambicMode::A,
         {{0, Dot, true}, {0.020, Dot, false}, {0.090, Dot, true}, {0.105, Dot, false}},
         ".."},
        // Dash squeezed first: "C" is _._. keyed by squeezing for four elements in mode A.
        {"C by squeeze",
         IambicMode::A,
         {{0, Dash, true}, {0.010, Dot, true}, {0.700, Dash, false}, {0.700, Dot, false}},
         "_._."},
    };
    for (const Case& c : cases) {
        IambicKeyer keyer({20, 50, c.mode});
        EXPECT_EQ(Code(KeyOn(keyer, c.moves, 2)), c.code) << c.what;
    }
}

TEST(IambicKeyer, ContactBounceNeitherEndsNorStartsAnElement) {
    struct Case {
        const char* what;
        std::vector<Move> moves;
        std::string code;
        std::vector<double> starts; // s
    };
    const Case cases[] = {
        // Held 0-300 ms: dots at 0, 120 and 240, though the contact opened for 7 ms
        // across the moment the third was decided.
        {"a held paddle breaking 7 ms at a decision",
         {{0, Dot, true}, {0.235, Dot, false}, {0.242, Dot, true}, {0.300, Dot, false}},
         "...",
         {0, 0.120, 0.240}},
        // Chatter as the dot paddle opens, during its dot: no memory of a second one.
        {"chatter as a paddle opens",
         {{0, Dot, true}, {0.050, Dot, false}, {0.052, Dot, true}, {0.054, Dot, false}},
         ".",
         {0}},
        // Chatter as the dash paddle closes during a dot: one dash follows, at 120 ms.
        {"chatter as a paddle closes",
         {{0, Dot, true},
          {0.030, Dash, true},
          {0.031, Dash, false},
          {0.033, Dash, true},
          {0.040, Dot, false},
          {0.100, Dash, false}},
         "._",
         {0, 0.120}},
        // A 4 ms press from rest is none: the dash it started is withdrawn.
        {"a 4 ms press from rest", {{0.500, Dash, true}, {0.504, Dash, false}}, "", {}},
        // A 6 ms tap of the other paddle during a dash: no memory of a dot.
        {"a 6 ms tap during an element",
         {{0, Dash, true}, {0.050, Dot, true}, {0.056, Dot, false}, {0.150, Dash, false}},
         "_",
         {0}},
    };
    for (const Case& c : cases) {
        IambicKeyer keyer({20, 50, IambicMode::B});
        const std::vector<KeyerElement> elements = KeyOn(keyer, c.moves, 2);
        EXPECT_EQ(Code(elements), c.code) << c.what;
        std::vector<double> starts;
        for (const KeyerElement& e : elements)
            starts.push_back(e.start);
        EXPECT_EQ(starts, c.starts) << c.what;
        EXPECT_FALSE(keyer.NextDecision()) << c.what;
    }
}

TEST(IambicKeyer, ElementsAreExactAtTheirSpeedAndWeight) {
    for (const int weight : {50, 60}) {
        IambicKeyer keyer({25, weight, IambicMode::B});
        // Squeezed dash first at 25 wpm (dot 48 ms): _._._ …
        const auto elements = KeyOn(
            keyer,
            {{0.0005, Dash, true}, {0.002, Dot, true}, {0.9, Dash, false}, {0.9, Dot, false}}, 1.5);
        ASSERT_GE(elements.size(), 4u);
        const double dot = 0.048, extra = (weight - 50) / 50.0 * dot;
        // The first element starts at the press itself, not at the next timer step.
        EXPECT_DOUBLE_EQ(elements[0].start, 0.0005);
        for (std::size_t i = 0; i < elements.size(); ++i) {
            const double mark = (elements[i].dash ? 3 * dot : dot) + extra;
            EXPECT_NEAR(elements[i].stop - elements[i].start, mark, 1e-9) << i;
            if (i > 0) {
                EXPECT_NEAR(elements[i].start - elements[i - 1].stop, dot - extra, 1e-9);
            }
            EXPECT_EQ(elements[i].dash, i % 2 == 0);
            // Only the first starts at a paddle's moment; the rest follow its rhythm.
            EXPECT_EQ(elements[i].fromRest, i == 0) << i;
        }
    }
}

TEST(IambicKeyer, RestsAfterTheSilenceAndStartsOnTheNextPress) {
    IambicKeyer keyer({20, 50, IambicMode::A});
    // A dot (0-60 ms, silence to 120 ms), then a press at 100 ms: held back to 120 ms; a
    // press long after starts at its own moment.
    const auto elements = KeyOn(
        keyer, {{0, Dot, true}, {0.010, Dot, false}, {0.500, Dash, true}, {0.510, Dash, false}}, 1);
    ASSERT_EQ(Code(elements), "._");
    EXPECT_DOUBLE_EQ(elements[1].start, 0.500);
    EXPECT_TRUE(elements[0].fromRest && elements[1].fromRest);
    EXPECT_FALSE(keyer.NextDecision());
}

TEST(IambicKeyer, TheReaderReadsWhatTheKeyerSends) {
    // PARIS on the paddles at 25 wpm: each character held or squeezed as a keyer user does,
    // with pauses between characters that the keyer does not fill.
    IambicKeyer keyer({25, 50, IambicMode::A});
    const double dot = 0.048;
    std::vector<Move> moves;
    double at = 0;
    // Each element's paddle pressed as it is due and let go within its mark.
    const std::vector<std::string> word = {".__.", "._", "._.", "..", "..."};
    for (const std::string& code : word) {
        for (const char e : code) {
            const Paddle p = e == '_' ? Dash : Dot;
            moves.push_back({at, p, true});
            moves.push_back({at + dot / 2, p, false});
            at += (e == '_' ? 4 : 2) * dot;
        }
        at += 2 * dot; // and the silence after the element makes three
    }
    std::vector<Press> presses;
    for (const KeyerElement& e : KeyOn(keyer, moves, at + 1))
        presses.push_back({e.start, e.stop});
    const KeyReading reading = ReadKeying(presses, 1.2 / 20);
    EXPECT_EQ(reading.text, "PARIS");
    EXPECT_NEAR(ScoreSending(reading).wordsPerMinute, 25, 1e-6);
    EXPECT_NEAR(ScoreSending(reading).dashToDot, 3, 1e-6);
}

} // namespace
