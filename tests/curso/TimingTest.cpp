// SPDX-License-Identifier: MIT
#include "curso/Timing.h"
#include "curso/Koch.h"
#include "morse/Morse.h"

#include <gtest/gtest.h>

using namespace curso;

namespace {

struct Case {
    int C, S;
    double dot, charGap, wordGap; // ms, worked out by hand from the PARIS standard
};

// Farnsworth gaps from ta = (60C - 37.2S)/(CS) s: 3/19 of it between characters, 7/19
// between words.
const Case Cases[] = {
    {20, 20, 60, 180, 420},                      // standard spacing
    {20, 25, 60, 180, 420},                      // an effective speed above C changes nothing
    {12, 12, 100, 300, 700},                     //
    {20, 10, 60, 653.684210526, 1525.263157895}, // ta = 4.14 s
    {18, 5, 66.666666667, 1568.421052632, 3659.649122807}, // ta = 9.9333 s
    {25, 15, 48, 396.631578947, 925.473684211},            // ta = 2.512 s
};

TEST(Timing, LengthsInWordsPerMinuteWithFarnsworthGaps) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(testing::Message() << "C=" << c.C << " S=" << c.S);
        const Timing t = TimingFor(c.C, c.S);
        EXPECT_NEAR(t.dot * 1000, c.dot, 1e-6);
        EXPECT_NEAR(t.charGap * 1000, c.charGap, 1e-6);
        EXPECT_NEAR(t.wordGap * 1000, c.wordGap, 1e-6);
    }
}

// The definition of the effective speed: PARIS and the gap after it take 60/S seconds.
TEST(Timing, ParisTakesOneMinuteOverTheEffectiveSpeed) {
    for (const auto& [C, S] : {std::pair{20, 20}, {20, 10}, {18, 5}, {30, 12}, {5, 5}}) {
        const Timing t = TimingFor(C, S);
        double length = t.wordGap; // PARIS's own word gap, after it
        for (const Element& e : Rhythm("paris", t))
            length += e.tone + e.gapAfter;
        EXPECT_NEAR(length, 60.0 / S, 1e-9) << "C=" << C << " S=" << S;
    }
}

TEST(Timing, RhythmOfATextPartsElementsCharactersAndWords) {
    const Timing t{1, 3, 7};
    const std::vector<Element> got = Rhythm("  a   n\x01?x", t); // ".-" then "-." then ".."
    // Leading spaces make no gap; an unknown byte is left out; "?x" stays one word.
    std::vector<std::pair<double, double>> seen;
    for (const Element& e : got)
        seen.emplace_back(e.tone, e.gapAfter);
    const std::vector<std::pair<double, double>> want = {{1, 1}, {3, 7}, {3, 1}, {1, 3}, {1, 1},
                                                         {1, 1}, {3, 1}, {3, 1}, {1, 1}, {1, 3},
                                                         {3, 1}, {1, 1}, {1, 1}, {3, 0}};
    EXPECT_EQ(seen, want);
}

TEST(Koch, LessonsAddOneCharacterInKochOrder) {
    EXPECT_EQ(LessonCharacters(1), "KM");
    EXPECT_EQ(LessonCharacters(2), "KMU");
    EXPECT_EQ(LessonCharacters(LastLesson).size(), 41u);
    EXPECT_EQ(LessonCharacters(LastLesson).back(), 'X');
    EXPECT_EQ(LessonCharacters(0), "KM");
    EXPECT_EQ(LessonCharacters(500), LessonCharacters(LastLesson));
    for (const char c : KochOrder)
        EXPECT_FALSE(morse::CodeOf(c).empty()) << c;
}

} // namespace

namespace {

TEST(Timing, TheSoundedPartOfAStoppedTextHoldsOnlyWholeCharacters) {
    // K = 3 elements, M = 2, then a space and E = 1.
    const std::pair<std::size_t, std::string_view> cases[] = {
        {0, ""}, {2, ""}, {3, "K"}, {4, "K"}, {5, "KM"}, {6, "KM E"}, {99, "KM E"}};
    for (const auto& [elements, part] : cases)
        EXPECT_EQ(SoundedPart("KM E", elements), part);
}

} // namespace
