// SPDX-License-Identifier: MIT
#include "morse/Morse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>

using namespace morse;

namespace {

// One row for either direction: the text-to-Morse suite reads in as text and out as Morse, the
// other suite the reverse. GoogleTest appends name to the test's name, so it must be unique within
// its suite and hold only letters and digits, without spaces or punctuation.
struct Case {
    const char* name;
    std::string in;
    std::string out;
};

// GoogleTest runs every row instantiated for a fixture class through all of that class's TEST_P
// bodies. Each direction therefore has its own class, or Morse rows would also be fed to
// TextToMorse.
class TextToMorseCases : public ::testing::TestWithParam<Case> {};
TEST_P(TextToMorseCases, Translates) {
    EXPECT_EQ(TextToMorse(GetParam().in), GetParam().out);
}
// One space parts two letters, and each space of the text adds one more: n spaces between letters
// give n + 1, so "A  B" has three in its Morse. Spaces before the first letter or after the last
// are carried over one for one, but a text of one lone space gives nothing. A character without a
// code leaves no trace, so "A ! B" gives the same as "A  B".
INSTANTIATE_TEST_SUITE_P(
    Examples, TextToMorseCases,
    ::testing::Values(
        Case{"Empty", "", ""}, Case{"Sos", "sos", "... ___ ..."},
        Case{"TwoWords", "Hi you", ".... ..  _.__ ___ .._"}, Case{"Digits", "73", "__... ...__"},
        Case{"UnknownCharDropped", "A!B", "._ _..."}, Case{"TwoSpaces", "A  B", "._   _..."},
        Case{"SpacedUnknown", "A ! B", "._   _..."}, Case{"TrailingSpace", "A ", "._ "},
        Case{"TwoTrailing", "A  ", "._  "}, Case{"LeadingSpace", " A", " ._"},
        Case{"TwoLeading", "  A", "  ._"}, Case{"LoneSpace", " ", ""},
        Case{"NoRightParenthesis", "a(b)", "._ _.__._ _..."},
        Case{"AccentDropped", "Ol\xE1, mundo", "___ ._.. __..__  __ .._ _. _.. ___"},
        Case{"UpperLatin1Untouched", "\xE9", ""}),
    [](const auto& p) { return std::string(p.param.name); });

class MorseToTextCases : public ::testing::TestWithParam<Case> {};
TEST_P(MorseToTextCases, Translates) {
    EXPECT_EQ(MorseToText(GetParam().in), GetParam().out);
}
// The first space of a run only ends a letter and each further one becomes a space of text, so n
// spaces give n - 1, at the ends too: "._   _..." gives "A  B" and " ._" gives "A". An unknown
// code vanishes while the single spaces around it still only separate, hence "AB".
INSTANTIATE_TEST_SUITE_P(
    Examples, MorseToTextCases,
    ::testing::Values(Case{"Empty", "", ""}, Case{"OneSpace", " ", ""},
                      Case{"TwoSpaces", "  ", " "}, Case{"Sos", "... ___ ...", "SOS"},
                      Case{"Letters", "._ _...", "AB"}, Case{"WordSpace", "._  _...", "A B"},
                      Case{"ThreeSpaces", "._   _...", "A  B"}, Case{"Leading", " ._", "A"},
                      Case{"TwoLeading", "  ._", " A"}, Case{"Trailing", "._ ", "A"},
                      Case{"TwoTrailing", "._  ", "A "}, Case{"NotACode", "........", ""},
                      Case{"NotACodeBetween", "._ ........ _...", "AB"},
                      Case{"HyphensAreNotDashes", ".- -...", ""},
                      Case{"SingleElements", "._ _ _.", "ATN"},
                      Case{"LeftParenthesis", "_.__._", "("}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(MorseTable, HoldsLettersDigitsPunctuationInOrderWithUniqueCodes) {
    ASSERT_EQ(MorseTable.size(), 48u);
    for (int i = 0; i < 26; ++i)
        EXPECT_EQ(MorseTable[i].Letter, 'A' + i);
    // The digits follow the 26 letters, so '0' is entry 26 and '9' entry 35; punctuation fills 36
    // to 47.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(MorseTable[26 + i].Letter, '0' + i);
    EXPECT_EQ(MorseTable[36].Letter, '.');
    EXPECT_EQ(MorseTable[47].Letter, '$');
    EXPECT_EQ(MorseTable[47].Code, "..._.._");
    std::set<char> letters;
    std::set<std::string_view> codes;
    for (const tcm& e : MorseTable) {
        letters.insert(e.Letter);
        codes.insert(e.Code);
        EXPECT_GE(e.Code.size(), 1u);
        EXPECT_LE(e.Code.size(), 7u);
        // A space inside a code would read as the end of a letter when the Morse is split again.
        EXPECT_EQ(e.Code.find_first_not_of("._"), std::string_view::npos);
    }
    // A set drops duplicates, so a repeated letter or code would leave fewer than 48.
    EXPECT_EQ(letters.size(), 48u);
    EXPECT_EQ(codes.size(), 48u);
}

// The international Morse code as a learner finds it printed (dash "-", dot "."), for
// every character the program teaches; the table must agree with it entry by entry.
TEST(MorseTable, AgreesWithTheInternationalCode) {
    // Compared by index, so a new character must go at the same position here as in the table.
    const std::pair<char, const char*> world[] = {
        {'A', ".-"},      {'B', "-..."},   {'C', "-.-."},   {'D', "-.."},    {'E', "."},
        {'F', "..-."},    {'G', "--."},    {'H', "...."},   {'I', ".."},     {'J', ".---"},
        {'K', "-.-"},     {'L', ".-.."},   {'M', "--"},     {'N', "-."},     {'O', "---"},
        {'P', ".--."},    {'Q', "--.-"},   {'R', ".-."},    {'S', "..."},    {'T', "-"},
        {'U', "..-"},     {'V', "...-"},   {'W', ".--"},    {'X', "-..-"},   {'Y', "-.--"},
        {'Z', "--.."},    {'0', "-----"},  {'1', ".----"},  {'2', "..---"},  {'3', "...--"},
        {'4', "....-"},   {'5', "....."},  {'6', "-...."},  {'7', "--..."},  {'8', "---.."},
        {'9', "----."},   {'.', ".-.-.-"}, {',', "--..--"}, {'?', "..--.."}, {'=', "-...-"},
        {'-', "-....-"},  {'(', "-.--.-"}, {':', "---..."}, {';', "-.-.-."}, {'"', ".-..-."},
        {'\'', ".----."}, {'/', "-..-."},  {'$', "...-..-"}};
    // Stops the test on a size mismatch, before the loop could index past the end of the table.
    ASSERT_EQ(std::size(world), MorseTable.size());
    for (std::size_t i = 0; i < std::size(world); ++i) {
        std::string code = world[i].second;
        // The table writes a dash as an underscore: ".-" becomes "._" before the comparison.
        std::replace(code.begin(), code.end(), '-', '_');
        EXPECT_EQ(MorseTable[i].Letter, world[i].first) << "entry " << i;
        EXPECT_EQ(MorseTable[i].Code, code) << world[i].first;
    }
}

TEST(MorseTranslation, APangramBothWays) {
    const std::string text = "The quick brown fox jumps over the lazy dog";
    // The pieces join into one string, so the space ending a piece counts: it parts the o and x of
    // "fox".
    const std::string morse = "_ .... .  __._ .._ .. _._. _._  _... ._. ___ .__ _.  .._. ___ "
                              "_.._  .___ .._ __ .__. ...  ___ ..._ . ._.  _ .... .  ._.. ._ "
                              "__.. _.__  _.. ___ __.";
    EXPECT_EQ(TextToMorse(text), morse);
    EXPECT_EQ(MorseToText(morse), "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG");
}

TEST(MorseRoundTrip, GivesUpperCaseTextWithoutUntranslatableCharactersAndOuterSpaces) {
    // Each end loses one space, since n go into the Morse and n - 1 come back: "  A" becomes "
    // ._", then " A". Between letters n become n + 1 and then n again, so inner spaces survive.
    const std::pair<std::string, std::string> cases[] = {
        {"  A", " A"},     {"A  ", "A "},        {"A ", "A"},
        {"A ! B", "A  B"}, {"sos 73", "SOS 73"}, {"Ol\xE1, mundo", "OL, MUNDO"}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(MorseToText(TextToMorse(text)), expected) << text;
    // Every table character survives the round trip.
    std::string all;
    for (const tcm& e : MorseTable)
        all += e.Letter;
    EXPECT_EQ(MorseToText(TextToMorse(all)), all);
}

} // namespace

namespace {

TEST(MorseIndexes, LookUpEachCharacterAndCodeBothWays) {
    // Lower case finds the capital's code, and a character without one gives an empty code. '<'
    // sits between ';' and '=', which both have codes, and '\xE1' is negative where char is
    // signed, so a lookup indexed by character must allow for it.
    const std::pair<char, std::string_view> cases[] = {
        {'A', "._"}, {'a', "._"}, {'z', "__.."}, {'0', "_____"}, {'?', "..__.."}, {'$', "..._.._"},
        {' ', ""},   {'<', ""},   {'!', ""},     {'\xE1', ""},   {'\0', ""}};
    for (const auto& [letter, code] : cases)
        EXPECT_EQ(CodeOf(letter), code) << letter;
    for (const tcm& e : MorseTable)
        EXPECT_EQ(CharacterOf(e.Code), e.Letter) << e.Code;
    // No code, a code no character has (the prosign AR's), and a code with a space in it.
    for (const std::string_view code : {"", "._._.", "........", "._ ._", "x"})
        EXPECT_EQ(CharacterOf(code), std::nullopt) << code;
}

} // namespace
