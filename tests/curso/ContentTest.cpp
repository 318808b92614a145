// SPDX-License-Identifier: MIT
#include "curso/Content.h"
#include "curso/Groups.h"
#include "curso/Koch.h"
#include "curso/ShippedListTexts.h"
#include "morse/Morse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>

using namespace curso;

namespace {

std::vector<std::string> Tokens(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> tokens;
    for (std::string token; in >> token;)
        tokens.push_back(token);
    return tokens;
}

bool Within(std::string_view text, std::string_view characters) {
    return std::all_of(text.begin(), text.end(), [&](char c) {
        return c == ' ' || characters.find(c) != std::string_view::npos;
    });
}

double Seconds(const std::string& text, const Timing& timing) {
    double length = 0;
    for (const Element& e : Rhythm(text, timing))
        length += e.tone + e.gapAfter;
    return length;
}

// A call sign as heard on the air: a prefix (one or two letters, a letter and a digit, or a
// digit and a letter), a digit, one to three letters; perhaps another country's prefix
// before a slash, or a portable, mobile or maritime-mobile suffix after one.
const std::regex CallSignShape(
    "(?:(?:[A-Z]{1,2}|[A-Z][0-9]|[0-9][A-Z])/)?(?:[A-Z]{1,2}|[A-Z][0-9]|[0-9][A-Z])[0-9][A-Z]{1,3}"
    "(?:/(?:P|M|MM))?");

// The call sign without what a slash adds.
std::string Home(const std::string& call) {
    std::string home = call;
    if (const auto slash = home.find('/'); slash != std::string::npos && slash <= 2)
        home = home.substr(slash + 1);
    if (const auto slash = home.find('/'); slash != std::string::npos) home.resize(slash);
    return home;
}

bool StartsWithShippedPrefix(const std::string& home) {
    for (const std::string& prefix : ShippedLists().prefixes)
        if (home.size() > prefix.size() && home.starts_with(prefix) &&
            std::isdigit(static_cast<unsigned char>(home[prefix.size()])) &&
            home.size() - prefix.size() - 1 >= 1 && home.size() - prefix.size() - 1 <= 3)
            return true;
    return false;
}

const Timing Twenty = TimingFor(20, 20);

// The text without its last item: its last word, or for a QSO its last transmission, which
// ends where the one before it hands over (K, KN) or signs off (SK).
std::string WithoutLastItem(const std::string& text, ContentKind kind) {
    std::vector<std::string> words = Tokens(text);
    words.pop_back();
    if (kind == ContentKind::Qso)
        while (!words.empty() && words.back() != "K" && words.back() != "KN" &&
               words.back() != "SK")
            words.pop_back();
    std::string shorter;
    for (const std::string& word : words)
        shorter += (shorter.empty() ? "" : " ") + word;
    return shorter;
}

// --- the shipped lists -------------------------------------------------------------------

TEST(ShippedLists, EveryListIsInTheProgramAndEveryEntryCanBeSent) {
    std::set<std::string_view> names;
    for (const ListText& list : ShippedListTexts()) {
        SCOPED_TRACE(std::string(list.name));
        names.insert(list.name);
        // Entries a line each: ListEntries leaves out one with a character Morse lacks, so
        // every entry written is one read.
        std::size_t written = 0;
        std::istringstream lines{std::string(list.text)};
        for (std::string line; std::getline(lines, line);) {
            line.erase(0, line.find_first_not_of(" \t\r"));
            if (!line.empty() && line.front() != '#') ++written;
        }
        const std::vector<std::string> entries = ListEntries(list.text);
        EXPECT_GT(entries.size(), 0u);
        EXPECT_EQ(entries.size(), written) << "an entry holds a character with no Morse code";
        const std::set<std::string> distinct(entries.begin(), entries.end());
        EXPECT_EQ(distinct.size(), entries.size()) << "an entry is listed twice";
    }
    EXPECT_EQ(names, (std::set<std::string_view>{"abreviaturas", "cidades", "nomes", "palavras",
                                                 "prefixos"}));
    const ContentLists& lists = ShippedLists();
    EXPECT_GE(lists.words.size(), 400u);
    for (const std::string& word : lists.words)
        EXPECT_TRUE(std::all_of(word.begin(), word.end(), [](char c) {
            return c >= 'A' && c <= 'Z';
        })) << word;
    for (const char* wanted : {"CQ", "DE", "K", "KN", "RST", "73", "QTH", "QSL", "TNX", "5NN"})
        EXPECT_NE(std::find(lists.abbreviations.begin(), lists.abbreviations.end(), wanted),
                  lists.abbreviations.end())
            << wanted;
    for (const std::string& prefix : lists.prefixes)
        EXPECT_TRUE(std::regex_match(prefix, std::regex("[A-Z]{1,2}|[A-Z][0-9]|[0-9][A-Z]")))
            << prefix;
    EXPECT_FALSE(lists.names.empty());
    EXPECT_FALSE(lists.qths.empty());
}

// --- content kinds -----------------------------------------------------------------------

TEST(Content, NamesAreStableAndReadBack) {
    const std::pair<ContentKind, std::string_view> table[] = {
        {ContentKind::Groups, "grupos"},
        {ContentKind::Words, "palavras"},
        {ContentKind::CallSigns, "indicativos"},
        {ContentKind::Qso, "qso"},
    };
    for (const auto& [kind, name] : table) {
        EXPECT_EQ(ContentName(kind), name);
        EXPECT_EQ(ContentFromName(name), kind);
    }
    EXPECT_EQ(ContentFromName("Palavras"), std::nullopt);
    EXPECT_EQ(ContentFromName(""), std::nullopt);
}

TEST(Content, EveryKindFillsTheRoundsTime) {
    std::mt19937 random(1);
    for (const ContentKind kind :
         {ContentKind::Groups, ContentKind::Words, ContentKind::CallSigns, ContentKind::Qso}) {
        SCOPED_TRACE(std::string(ContentName(kind)));
        const RoundContent round = NewRoundContent(kind, LastLesson, Twenty, 60, {}, random);
        EXPECT_EQ(round.played, kind);
        EXPECT_TRUE(round.notice.empty());
        EXPECT_GE(Seconds(round.text, Twenty), 60);
        // It stops at the item that reaches the minute: without it, the round is short.
        EXPECT_LT(Seconds(WithoutLastItem(round.text, kind), Twenty), 60);
    }
}

TEST(Content, WordsUseOnlyTheLessonsCharacters) {
    const ContentLists& lists = ShippedLists();
    std::set<std::string> pool(lists.words.begin(), lists.words.end());
    pool.insert(lists.abbreviations.begin(), lists.abbreviations.end());
    std::mt19937 random(2);
    bool someWords = false;
    for (int lesson = FirstLesson; lesson <= LastLesson; ++lesson) {
        SCOPED_TRACE(lesson);
        const RoundContent round =
            NewRoundContent(ContentKind::Words, lesson, Twenty, 30, {}, random);
        EXPECT_TRUE(Within(round.text, LessonCharacters(lesson))) << round.text;
        if (round.played != ContentKind::Words) {
            EXPECT_EQ(round.played, ContentKind::Groups);
            EXPECT_NE(round.notice.find("lição " + std::to_string(lesson) + " "), std::string::npos)
                << round.notice;
            continue;
        }
        someWords = true;
        EXPECT_TRUE(round.notice.empty());
        const std::vector<std::string> words = Tokens(round.text);
        for (std::size_t i = 0; i < words.size(); ++i) {
            EXPECT_TRUE(pool.count(words[i])) << words[i];
            if (i) {
                EXPECT_NE(words[i], words[i - 1]);
            }
        }
    }
    EXPECT_TRUE(someWords);
    // From the seventh lesson (K M U R E S N A) on, the shipped words are enough.
    EXPECT_GE(WordsWithin(lists.words, LessonCharacters(7)).size(), MinimumWords);
}

TEST(Content, TooFewWordsInTheLessonPlayGroupsAndSaySo) {
    std::mt19937 random(3);
    // Lesson 1 (K, M) has hardly a word.
    const RoundContent first = NewRoundContent(ContentKind::Words, 1, Twenty, 20, {}, random);
    EXPECT_EQ(first.played, ContentKind::Groups);
    EXPECT_EQ(first.notice,
              "A lição 1 tem poucas palavras só com os seus caracteres; esta rodada toca grupos.");
    for (const std::string& group : Tokens(first.text)) {
        EXPECT_EQ(group.size(), GroupLength);
        EXPECT_TRUE(Within(group, "KM")) << group;
    }

    // The threshold, on lists of our own: words of lesson 9's characters (K…T).
    ContentLists lists;
    lists.words = {"MAR", "RUA", "SER", "SEM", "UMA", "PAZ", "MESA", "TEMA", "PASTA"};
    // PAZ is outside the lesson (Z comes at lesson 15): eight words within.
    EXPECT_EQ(WordsWithin(lists.words, LessonCharacters(9)).size(), 8u);
    lists.abbreviations = {"UR", "UR"}; // nine: UR counts once
    EXPECT_EQ(NewRoundContent(lists, ContentKind::Words, 9, Twenty, 20, {}, random).played,
              ContentKind::Groups);
    lists.abbreviations.push_back("RST");
    const RoundContent enough =
        NewRoundContent(lists, ContentKind::Words, 9, Twenty, 20, {}, random);
    EXPECT_EQ(enough.played, ContentKind::Words);
    EXPECT_TRUE(enough.notice.empty());
}

TEST(Content, CallSignsHaveRealShapes) {
    std::mt19937 random(4);
    int abroad = 0, away = 0;
    const int draws = 4000;
    for (int i = 0; i < draws; ++i) {
        const std::string call = RandomCallSign(ShippedLists(), random);
        ASSERT_TRUE(std::regex_match(call, CallSignShape)) << call;
        ASSERT_TRUE(StartsWithShippedPrefix(Home(call))) << call;
        const auto slash = call.find('/');
        if (slash != std::string::npos) (slash <= 2 ? abroad : away)++;
    }
    // Either form shows, and the plain call sign stays the rule.
    EXPECT_GT(abroad, draws / 50);
    EXPECT_LT(abroad, draws / 5);
    EXPECT_GT(away, draws / 50);
    EXPECT_LT(away, draws / 5);
}

TEST(Content, CallSignsNeedADigitAndKeepToTheLesson) {
    std::mt19937 random(5);
    // The first digit, 5, comes at lesson 23.
    const RoundContent early = NewRoundContent(ContentKind::CallSigns, 22, Twenty, 20, {}, random);
    EXPECT_EQ(early.played, ContentKind::Groups);
    EXPECT_NE(early.notice.find("A lição 22 ainda não tem algarismos"), std::string::npos)
        << early.notice;
    EXPECT_TRUE(Within(early.text, LessonCharacters(22)));

    for (const int lesson : {23, 24, 30, LastLesson}) {
        SCOPED_TRACE(lesson);
        const RoundContent round =
            NewRoundContent(ContentKind::CallSigns, lesson, Twenty, 60, {}, random);
        EXPECT_EQ(round.played, ContentKind::CallSigns);
        EXPECT_TRUE(round.notice.empty());
        EXPECT_TRUE(Within(round.text, LessonCharacters(lesson))) << round.text;
        for (const std::string& call : Tokens(round.text))
            EXPECT_TRUE(std::regex_match(call, CallSignShape)) << call;
    }

    // A digit, but no prefix written in the lesson's characters (C comes at lesson 35).
    ContentLists lists = ShippedLists();
    lists.prefixes = {"CT", "C9"};
    const RoundContent noPrefix =
        NewRoundContent(lists, ContentKind::CallSigns, 30, Twenty, 20, {}, random);
    EXPECT_EQ(noPrefix.played, ContentKind::Groups);
    EXPECT_NE(noPrefix.notice.find("prefixo"), std::string::npos) << noPrefix.notice;
}

TEST(Content, AQsoIsARealExchangeInCodableCharacters) {
    std::mt19937 random(6);
    const std::regex report("UR RST [3-5][1-9]9 ");
    for (int i = 0; i < 300; ++i) {
        const std::string qso = QsoText(ShippedLists(), random);
        SCOPED_TRACE(qso);
        for (const char c : qso)
            ASSERT_TRUE(c == ' ' || (!morse::CodeOf(c).empty() && !std::islower(c))) << c;
        const std::vector<std::string> words = Tokens(qso);
        ASSERT_GE(words.size(), 8u);
        EXPECT_EQ(std::vector(words.begin(), words.begin() + 4),
                  (std::vector<std::string>{"CQ", "CQ", "CQ", "DE"}));
        EXPECT_TRUE(std::regex_match(words[4], CallSignShape));
        EXPECT_TRUE(std::regex_search(qso, report));
        EXPECT_NE(std::find(words.begin(), words.end(), "73"), words.end());
        EXPECT_EQ(words.back(), "SK");
    }
    // A QSO round plays whatever the lesson: it is the whole code, as on the air.
    const RoundContent round = NewRoundContent(ContentKind::Qso, 1, Twenty, 30, {}, random);
    EXPECT_EQ(round.played, ContentKind::Qso);
    EXPECT_TRUE(round.text.starts_with("CQ CQ CQ DE "));
}

// --- practice that adapts ----------------------------------------------------------------

TEST(Adaptive, WeightsFavourTheNewestAndTheWeak) {
    // Lesson 1: K and M are both new, neither outweighs the other.
    EXPECT_EQ(CharacterWeights(1, {}), (std::vector<CharacterWeight>{{'K', 1}, {'M', 1}}));
    // Lesson 2: U weighs as much as K and M together.
    EXPECT_EQ(CharacterWeights(2, {}),
              (std::vector<CharacterWeight>{{'K', 1}, {'M', 1}, {'U', 2}}));

    const std::map<char, CharacterTally> recent = {
        {'K', {10, 0}},  // none right: 1 + 3 + 3
        {'M', {10, 8}},  // 80 %: 1 + 3 + 3·0.1/0.9
        {'U', {10, 9}},  // 90 %: not weak
        {'R', {4, 0}},   // too few to judge
        {'L', {20, 10}}, // the newest at 50 %: 3 + 3 + 3·0.4/0.9
        {'X', {20, 0}},  // not in the lesson
    };
    const std::vector<CharacterWeight> weights = CharacterWeights(10, recent);
    ASSERT_EQ(weights.size(), 11u);
    std::string characters;
    for (const auto& [c, w] : weights)
        characters.push_back(c);
    EXPECT_EQ(characters, LessonCharacters(10));
    const auto weight = [&](char c) {
        return std::find_if(weights.begin(), weights.end(), [c](auto& p) { return p.first == c; })
            ->second;
    };
    EXPECT_DOUBLE_EQ(weight('K'), 7);
    EXPECT_DOUBLE_EQ(weight('M'), 4 + 1.0 / 3);
    EXPECT_DOUBLE_EQ(weight('U'), 1);
    EXPECT_DOUBLE_EQ(weight('R'), 1);
    EXPECT_DOUBLE_EQ(weight('E'), 1);
    EXPECT_DOUBLE_EQ(weight('L'), 6 + 4.0 / 3);
    // Any weak character outweighs the newest one.
    EXPECT_GT(weight('M'), CharacterWeights(10, {}).back().second);
}

TEST(Adaptive, EveryRoundHoldsTheNewestCharacterMoreThanItsShare) {
    std::mt19937 random(7);
    for (const int lesson : {1, 2, 10, 40}) {
        SCOPED_TRACE(lesson);
        const std::string_view characters = LessonCharacters(lesson);
        const char newest = characters.back();
        std::size_t drawn = 0, total = 0;
        for (int round = 0; round < 2000; ++round) {
            const std::string text = AdaptiveRound(lesson, Twenty, 2, {}, random);
            ASSERT_NE(text.find(newest), std::string::npos) << text;
            ASSERT_TRUE(Within(text, characters)) << text;
            for (const char c : text)
                if (c != ' ') {
                    ++total;
                    drawn += c == newest;
                }
        }
        const double share = static_cast<double>(drawn) / static_cast<double>(total);
        const double uniform = 1.0 / static_cast<double>(characters.size());
        if (lesson == 1)
            EXPECT_NEAR(share, 0.5, 0.05); // two new characters, both at even odds
        else
            EXPECT_GT(share, 1.5 * uniform);
    }
}

TEST(Adaptive, AWeakCharacterIsDrawnMoreThanAStrongOne) {
    std::mt19937 random(8);
    const std::map<char, CharacterTally> recent = {
        {'S', {20, 12}}, // weak
        {'R', {20, 20}}, // strong
        {'X', {20, 0}},  // weak, but not in lesson 10
    };
    std::map<char, int> counts;
    for (int round = 0; round < 500; ++round)
        for (const char c : AdaptiveRound(10, Twenty, 5, recent, random))
            if (c != ' ') ++counts[c];
    EXPECT_GT(counts['S'], 2 * counts['R']);
    EXPECT_EQ(counts.count('X'), 0u);
    for (const auto& [c, n] : counts)
        EXPECT_NE(LessonCharacters(10).find(c), std::string_view::npos) << c;
    // Every character of the lesson still comes up.
    EXPECT_EQ(counts.size(), LessonCharacters(10).size());
}

TEST(Adaptive, SendingGroupsAreFiveOfTheCharactersLearntWithTheNewest) {
    std::mt19937 random(9);
    for (const int lesson : {1, 5, 23, 40})
        for (int i = 0; i < 300; ++i) {
            const std::string group = SendingGroup(lesson, random);
            ASSERT_EQ(group.size(), GroupLength);
            ASSERT_TRUE(Within(group, LessonCharacters(lesson))) << group;
            ASSERT_NE(group.find(LessonCharacters(lesson).back()), std::string::npos) << group;
        }
}

} // namespace
