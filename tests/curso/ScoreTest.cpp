// SPDX-License-Identifier: MIT
#include "curso/Score.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>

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
        // A typed "?" marks a character heard but not copied: missed, not copied wrong.
        {"KMURE", "KM?RE", 4, 0, 1, 0},
        {"KM?RE", "KM?RE", 5, 0, 0, 0}, // a "?" sent and copied is right
        {"KMURE", "KMU?RE", 5, 0, 0, 1},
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

// The characters of a text without its spaces, and after which of them a space came.
std::pair<std::string, std::vector<bool>> Spaced(const std::string& text) {
    std::string characters;
    std::vector<bool> ends;
    for (const char c : text) {
        if (c == ' ') {
            if (!ends.empty()) ends.back() = true;
            continue;
        }
        characters.push_back(c);
        ends.push_back(false);
    }
    if (!ends.empty()) ends.back() = false;
    return {characters, ends};
}

// The scorer as first written, the whole table walked back from the end, with the tie
// between alignments of the fewest edits settled by the groups: each cell worth its edits,
// less one for each place on the way where a sent group and a copied group both end.
CopyScore FullTableScore(const std::string& sentText, const std::string& copiedText) {
    const auto [a, aEnds] = Spaced(sentText);
    const auto [b, bEnds] = Spaced(copiedText);
    const std::size_t n = a.size(), m = b.size();
    constexpr long long Edit = 1LL << 32;
    const auto bonus = [&](std::size_t i, std::size_t j) {
        return i > 0 && i < n && j > 0 && j < m && aEnds[i - 1] && bEnds[j - 1] ? 1 : 0;
    };
    std::vector<std::vector<long long>> cost(n + 1, std::vector<long long>(m + 1));
    for (std::size_t i = 0; i <= n; ++i)
        cost[i][0] = static_cast<long long>(i) * Edit;
    for (std::size_t j = 0; j <= m; ++j)
        cost[0][j] = static_cast<long long>(j) * Edit;
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j)
            cost[i][j] = std::min({cost[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : Edit),
                                   cost[i - 1][j] + Edit, cost[i][j - 1] + Edit}) -
                         bonus(i, j);
    CopyScore s;
    for (std::size_t i = n, j = m; i > 0 || j > 0;) {
        const long long here = cost[i][j] + bonus(i, j);
        if (i > 0 && j > 0 && here == cost[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : Edit)) {
            s.pairs.emplace_back(a[i - 1], b[j - 1]);
            --i, --j;
        } else if (i > 0 && here == cost[i - 1][j] + Edit) {
            s.pairs.emplace_back(a[i - 1], '\0');
            --i;
        } else {
            s.pairs.emplace_back('\0', b[j - 1]);
            --j;
        }
    }
    std::reverse(s.pairs.begin(), s.pairs.end());
    for (const auto& [sent, copied] : s.pairs) {
        s.sent += sent != '\0';
        s.right += sent && copied == sent;
        s.wrong += sent && copied && copied != sent;
        s.missed += sent && !copied;
        s.extra += !sent;
    }
    return s;
}

int Cost(const CopyScore& s) {
    return s.wrong + s.missed + s.extra;
}

// Texts from a few letters, so that ties between alignments are common; lengths up to
// 200 so that the table spans several 64-row blocks and several kept columns. Half are in
// groups, as sent and as a learner spaces a copy, so that the groups settle ties.
TEST(CopyScore, AgreesWithTheWholeTableOnRandomCopies) {
    std::mt19937 random(20240611);
    const std::string letters = "KMURE";
    for (int round = 0; round < 3000; ++round) {
        const std::size_t longest = round < 2500 ? 12 : 200;
        std::uniform_int_distribution<std::size_t> length(0, longest);
        std::uniform_int_distribution<std::size_t> letter(0, letters.size() - 1);
        std::string a(length(random), ' '), b;
        for (char& c : a)
            c = letters[letter(random)];
        // Half the copies are the sent text with a few slips, half are unrelated.
        if (round % 2) {
            std::uniform_int_distribution<int> slip(0, 9);
            for (const char c : a) {
                const int s = slip(random);
                if (s == 0) continue;                             // missed
                if (s == 1) b.push_back(letters[letter(random)]); // extra
                b.push_back(s == 2 ? letters[letter(random)] : c);
            }
        } else {
            // Up to the length aligned in full (the test below checks the rest).
            b.resize(std::min(length(random), AlignedCopyLength(a.size())));
            for (char& c : b)
                c = letters[letter(random)];
        }
        if (round % 4 < 2) {
            std::uniform_int_distribution<int> group(1, 6);
            for (std::string* text : {&a, &b})
                for (std::size_t at = static_cast<std::size_t>(group(random)); at < text->size();
                     at += static_cast<std::size_t>(group(random)) + 1)
                    text->insert(at, 1, ' ');
        }
        SCOPED_TRACE(a + " / " + b);
        const CopyScore got = ScoreCopy(a, b), want = FullTableScore(a, b);
        ASSERT_EQ(Cost(got), Cost(want));
        ASSERT_EQ(got.sent, want.sent);
        ASSERT_EQ(got.right, want.right);
        ASSERT_EQ(got.wrong, want.wrong);
        ASSERT_EQ(got.missed, want.missed);
        ASSERT_EQ(got.extra, want.extra);
        ASSERT_EQ(got.pairs, want.pairs);
    }
}

TEST(CopyScore, CountsEachWrongCharacterAsWhatItWasCopiedAs) {
    const CopyScore s = ScoreCopy("KMUKM KMR LK", "KRUKR KXR ?K");
    const std::map<std::pair<char, char>, int> want = {{{'M', 'R'}, 2}, {{'M', 'X'}, 1}};
    EXPECT_EQ(s.confusions, want); // the L marked "?" is no confusion
    EXPECT_EQ(s.byCharacter.at('L').right, 0);
    EXPECT_EQ(s.missed, 1);
}

// A copy far longer than the round fails however it is aligned; its part past twice the
// round is counted as extra without being aligned, and it still fails.
TEST(CopyScore, ACopyFarLongerThanTheRoundCountsItsTailAsExtra) {
    const std::string sent = "KMURE KMURE";
    const std::size_t aligned = AlignedCopyLength(10);
    ASSERT_GE(aligned, 2u * 10); // up to twice the round, a copy is aligned in full
    const std::string copied = "KMURE KMURE" + std::string(aligned, 'X') + "KMURE";
    const CopyScore s = ScoreCopy(sent, copied);
    EXPECT_EQ(s.right, 10);
    EXPECT_EQ(s.extra, static_cast<int>(aligned + 5));
    EXPECT_EQ(s.pairs.size(), 10 + aligned + 5);
    EXPECT_EQ(s.pairs.back(), std::make_pair('\0', 'E'));
    EXPECT_LT(s.Fraction(), 0.5);

    // Just within the bound, the same copy is aligned in full, as the whole table would.
    const std::string within = std::string(AlignedCopyLength(5) - 5, 'X') + "KMURE";
    EXPECT_EQ(Cost(ScoreCopy("KMURE", within)), Cost(FullTableScore("KMURE", within)));
    EXPECT_EQ(ScoreCopy("KMURE", within).right, 5);
}

} // namespace
