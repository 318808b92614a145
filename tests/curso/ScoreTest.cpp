// SPDX-License-Identifier: MIT
#include "curso/Score.h"

#include <gtest/gtest.h>

using namespace curso;

namespace {

struct Case {
    const char* sent;
    const char* copied;
    int right, wrong, missed, extra;
};

TEST(CopyScore, AMissedOrExtraCharacterDoesNotShiftTheRest) {
    const Case cases[] = {
        {"KMKMM KKMMK", "kmkmm kkmmk", 10, 0, 0, 0}, // case and spaces do not count
        {"KMKMM KKMMK", "KMKM KKMMK", 9, 0, 1, 0},   // one missed: the rest still right
        {"KMKMM KKMMK", "KMKMMM KKMMK", 10, 0, 0, 1},
        {"KMKMM", "KMUMM", 4, 1, 0, 0},
        {"KMKMM", "", 0, 0, 5, 0},
        {"", "KM", 0, 0, 0, 2},
        {"PARIS", "PRIS?", 4, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sent) + " / " + c.copied);
        const CopyScore s = ScoreCopy(c.sent, c.copied);
        EXPECT_EQ(s.right, c.right);
        EXPECT_EQ(s.wrong, c.wrong);
        EXPECT_EQ(s.missed, c.missed);
        EXPECT_EQ(s.extra, c.extra);
        EXPECT_EQ(s.sent, c.right + c.wrong + c.missed);
    }
}

TEST(CopyScore, TalliesEachSentCharacterAndShowsTheAlignment) {
    const CopyScore s = ScoreCopy("KMUKM", "KRUK XM");
    EXPECT_EQ(s.byCharacter.at('K').sent, 2);
    EXPECT_EQ(s.byCharacter.at('K').right, 2);
    EXPECT_EQ(s.byCharacter.at('M').sent, 2);
    EXPECT_EQ(s.byCharacter.at('M').right, 1);
    EXPECT_EQ(s.byCharacter.at('U').right, 1);
    const std::vector<std::pair<char, char>> want = {{'K', 'K'}, {'M', 'R'},  {'U', 'U'},
                                                     {'K', 'K'}, {'\0', 'X'}, {'M', 'M'}};
    EXPECT_EQ(s.pairs, want);
    EXPECT_DOUBLE_EQ(s.Fraction(), 4.0 / 6.0); // the extra X counts against
}

} // namespace
