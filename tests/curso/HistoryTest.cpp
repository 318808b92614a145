// SPDX-License-Identifier: MIT
#include "curso/History.h"
#include "curso/Pileup.h"

#include <gtest/gtest.h>

#include <locale>

using namespace curso;

namespace {

Round Copying(std::map<char, CharacterTally> characters,
              std::map<std::pair<char, char>, int> confusions = {}) {
    Round r;
    r.content = "grupos";
    r.characters = std::move(characters);
    r.confusions = std::move(confusions);
    for (const auto& [c, tally] : r.characters) {
        r.sent += tally.sent;
        r.right += tally.right;
    }
    r.wrong = r.sent - r.right;
    return r;
}

TEST(History, WeakCharactersAreThoseUnderTheMarkOverTheRecentCopyingRounds) {
    std::vector<Round> history;
    // An old round where M was weak, then ten recent ones where only U is.
    history.push_back(Copying({{'M', {10, 0}}}));
    for (int i = 0; i < 10; ++i)
        history.push_back(Copying({{'M', {5, 5}}, {'U', {5, 4}}, {'K', {1, 0}}}));
    // A sending round among them counts neither as a round nor for the characters.
    Round sending;
    sending.content = std::string(SendingContent);
    history.push_back(sending);
    // Nor does a pile-up, scored by calls answered and not by characters.
    PileupScore pileup;
    pileup.right = 4;
    pileup.missed = 2;
    history.push_back(*PileupRound(pileup, 1000));
    const std::vector<WeakCharacter> weak = WeakCharacters(history);
    ASSERT_EQ(weak.size(), 2u) << "U at 80 %, and K sent 10 times, all wrong";
    EXPECT_EQ(weak[0].character, 'K');
    EXPECT_EQ(weak[1].character, 'U');
    EXPECT_EQ(weak[1].tally.sent, 50);
    EXPECT_EQ(RecentTallies(history).at('M').sent, 50); // the old round is past the window
    EXPECT_EQ(CopyingRounds(history).size(), 11u);
    EXPECT_EQ(SendingRounds(history).size(), 1u);
    ASSERT_EQ(PileupRounds(history).size(), 1u);
    EXPECT_EQ(PileupRounds(history)[0].right, 4);
}

TEST(History, ConfusionsAreSummedAndTheCommonestComeFirst) {
    const std::vector<Round> history = {
        Copying({{'U', {4, 1}}, {'R', {2, 1}}}, {{{'U', 'A'}, 2}, {{'R', 'K'}, 1}}),
        Copying({{'U', {4, 3}}}, {{{'U', 'A'}, 1}}),
    };
    const std::vector<Confusion> common = CommonConfusions(history, 1);
    ASSERT_EQ(common.size(), 1u);
    EXPECT_EQ(common[0].sent, 'U');
    EXPECT_EQ(common[0].copiedAs, 'A');
    EXPECT_EQ(common[0].count, 3);
}

TEST(History, TheCsvReadsTheSameInEveryLocale) {
    Round r = Copying({{',', {3, 2}}, {'K', {1, 1}}});
    r.when = 1765180800000; // 2025-12-08 08:00 UTC
    r.lesson = 21;
    r.wordsPerMinute = 20;
    r.effectiveWordsPerMinute = 10;
    Round keyed;
    keyed.content = std::string(SendingContent);
    keyed.sent = keyed.right = 5;
    keyed.sentWordsPerMinute = 14.25;
    keyed.dashToDot = 3.1;
    try {
        std::locale::global(std::locale("pt_BR.UTF-8"));
    } catch (const std::runtime_error&) {
    }
    const std::string csv = HistoryCsv({r, keyed});
    std::locale::global(std::locale::classic());
    const std::string header = csv.substr(0, csv.find('\n'));
    EXPECT_EQ(header.substr(0, 12), "data,licao,p");
    const std::string first =
        csv.substr(header.size() + 1, csv.find('\n', header.size() + 1) - header.size() - 1);
    // The comma among the characters is quoted; the score has a decimal point.
    EXPECT_EQ(first, "2025-12-08T08:00:00Z,21,20,10,grupos,4,3,1,0,0,0.7500,\",:1/3\",,,,,");
    EXPECT_NE(csv.find(",transmissao,5,5,0,0,0,1.0000,,14.2,3.10,0.00,0.00,0.00\n"),
              std::string::npos)
        << csv;
}

} // namespace
