// SPDX-License-Identifier: MIT
#include "curso/MorseText.h"

#include <gtest/gtest.h>

using namespace curso;

namespace {

TEST(MorseText, AnyTextBecomesTheKeysALearnerHears) {
    const struct {
        std::string text, keys;
    } cases[] = {
        {"paris", "PARIS"},
        {"AÇÃO é útil", "ACAO E UTIL"},               // UTF-8 accents fold to base letters
        {"A\xC7\xC3O", "ACAO"},                       // the same word in Latin-1
        {"  um\tdois\n\ntrês  \r\n", "UM DOIS TRES"}, // any blank run is one word gap
        {"cq de py2abc <AR> <kn> <SK>", "CQ DE PY2ABC \x01 \x03 \x02"},
        {"<BT>novo", "=NOVO"},
        {"<XY>", "XY"}, // no prosign: the letters, brackets out
        {"ñ ü ÿ Ø", "N U Y O"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KeyText(c.text).keys, c.keys);
    }
}

TEST(MorseText, CharactersWithNoCodeAreNamedOnceAndNeverRaw) {
    const KeyedText keyed = KeyText("oi! ok! \x1B[31m €ß");
    EXPECT_EQ(keyed.keys, "OI OK 31M");
    const std::vector<std::string> named = {"!", "\\x1B", "[", "€", "ß"};
    EXPECT_EQ(keyed.skipped, named);
    EXPECT_EQ(Displayable("a\x1B[2Jb\x07\n"), "a\\x1B[2Jb\\x07\\x0A");
    EXPECT_EQ(Displayable("a\xFF"), "aÿ"); // not UTF-8: read as Latin-1
}

TEST(MorseText, ProsignsKeyTheirLettersRunTogether) {
    EXPECT_EQ(KeyCode('\x01'), "._._.");  // AR: A and R with no gap
    EXPECT_EQ(KeyCode('\x02'), "..._._"); // SK
    EXPECT_EQ(KeyCode('\x03'), "_.__.");  // KN
    EXPECT_EQ(KeyCode('='), "_..._");     // BT
    EXPECT_EQ(KeyCode('a'), "._");
    EXPECT_TRUE(KeyCode('!').empty());
}

} // namespace
