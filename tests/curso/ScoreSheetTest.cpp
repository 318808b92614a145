// SPDX-License-Identifier: MIT
#include "curso/ScoreSheet.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

using namespace curso;

namespace {

// The number of columns a UTF-8 line takes in a monospaced font (one per character).
std::size_t Columns(const std::string& line) {
    std::size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx, so counting the other bytes counts
    // characters. "KM∅RE" is seven bytes but five columns, because ∅ takes three bytes and only
    // its first is counted.
    for (const char c : line)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// One round, its copy and the rows they must give at one width. Each inner vector needs exactly
// three strings, as the test reads indexes 0 to 2 without checking.
struct SheetCase {
    const char* name;
    const char* sent;
    const char* copied;
    std::size_t width;
    std::vector<std::vector<std::string>> rows; // sent, copied, kinds
};

// The kinds string has one letter per column: r right, w wrong, m missed, e extra, with a space
// between groups. A missed character puts ∅ in the copied row and an extra one puts it in the sent
// row; a typed "?" is also m but stays visible as "?".
TEST(ScoreSheet, LaysOutEachGroupAsSentWithWhatWasCopiedBeneath) {
    const SheetCase cases[] = {
        {"a missed character", "KMURE", "KMRE", 40, {{"KMURE", "KM∅RE", "rrmrr"}}},
        {"an extra character", "KMURE", "KMXURE", 40, {{"KM∅URE", "KMXURE", "rrerrr"}}},
        {"a wrong character", "KMURE", "kmare", 40, {{"KMURE", "KMARE", "rrwrr"}}},
        {"an extra before the first group", "KM", "XKM", 40, {{"∅KM", "XKM", "err"}}},
        {"groups as sent, copied run together, an extra at the end",
         "KMURE SNAPT",
         "KMURESNAPT X",
         40,
         {{"KMURE SNAPT∅", "KMURE SNAPTX", "rrrrr rrrrre"}}},
        {"words of other lengths",
         "CQ DE PY2ABC K",
         "CQ DE PYABD K",
         40,
         {{"CQ DE PY2ABC K", "CQ DE PY∅ABD K", "rr rr rrmrrw r"}}},
        // Ties between alignments of as many edits are settled by the copy's own groups.
        {"the K missed in the group the learner wrote short",
         "KKKKK KKKMM",
         "KKKMK KKMM",
         40,
         {{"KKKKK KKKMM", "KKKMK ∅KKMM", "rrrwr mrrrr"}}},
        {"a K copied as M in its own group, not an M extra and a K missing elsewhere",
         "KM KMMM MKKMM",
         "KM MMMM KMKKM",
         40,
         {{"KM KMMM ∅MKKMM", "KM MMMM KMKK∅M", "rr wrrr errrmr"}}},
        {"a \"?\" typed for a character not copied",
         "KMURE",
         "KM?RE",
         40,
         {{"KMURE", "KM?RE", "rrmrr"}}},
        {"wrapped between groups",
         "KM UR ES NA",
         "KM UR ES NA",
         5,
         {{"KM UR", "KM UR", "rr rr"}, {"ES NA", "ES NA", "rr rr"}}},
        {"a group as wide as the row alone",
         "CQ DE PY2ABC K",
         "CQ DE PY2ABC K",
         6,
         {{"CQ DE", "CQ DE", "rr rr"}, {"PY2ABC", "PY2ABC", "rrrrrr"}, {"K", "K", "r"}}},
        {"a group wider than a row, cut at the width",
         "KM URESNAPT",
         "KM URESNAPT",
         4,
         {{"KM", "KM", "rr"}, {"URES", "URES", "rrrr"}, {"NAPT", "NAPT", "rrrr"}}},
        {"a long run of extras counted",
         "K",
         "KXXXXXXXXXXXXXXXXXXXXXXXXXXXXX",
         80,
         // 29 extras: twenty shown, nine counted in one cell as wide as its text
         {{"K∅∅∅∅∅∅∅∅∅∅∅∅∅∅∅∅∅∅∅∅∅  ", "KXXXXXXXXXXXXXXXXXXXX…+9", "reeeeeeeeeeeeeeeeeeeeeee"}}},
    };
    for (const SheetCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The pairs in a score carry no spaces, so the sheet takes the sent text as well, which
        // has the group breaks.
        const ScoreSheet sheet = BuildScoreSheet(c.sent, ScoreCopy(c.sent, c.copied));
        const std::vector<ScoreSheetLine> lines = ScoreSheetLines(sheet, c.width);
        // An ASSERT, because the loop below indexes c.rows by the sheet's own row count and would
        // run past its end if there were more rows than expected. A failure here ends the whole
        // test, later cases included.
        ASSERT_EQ(lines.size(), c.rows.size());
        for (std::size_t r = 0; r < lines.size(); ++r) {
            EXPECT_EQ(lines[r].sent, c.rows[r][0]);
            EXPECT_EQ(lines[r].copied, c.rows[r][1]);
            EXPECT_EQ(lines[r].kinds, c.rows[r][2]);
            EXPECT_EQ(Columns(lines[r].sent), Columns(lines[r].copied));
            // The kinds are plain ASCII, so size() is already their column count. The counted run
            // gives 1 + 20 + 3 = 24: the K, twenty X and "…+9".
            EXPECT_EQ(Columns(lines[r].sent), lines[r].kinds.size());
        }
    }
}

TEST(ScoreSheet, WrapsAWholeRoundOnlyBetweenGroups) {
    const std::string sent = "KMURE SNAPT LWI.J Z=FOY ,VG5/ Q92H3 8B?47 C1D60 XKMUR ESNAP";
    // Holds each kind of error: U missed in the first group, a second P extra, the full stop
    // copied as a comma, and the comma before VG5/ missed.
    const std::string copied = "KMRE SNAPPT LWI,J Z=FOY VG5/ Q92H3 8B?47 C1D60 XKMUR ESNAP";
    const ScoreSheet sheet = BuildScoreSheet(sent, ScoreCopy(sent, copied));
    // Six is the narrowest width that works here: the extra P widens its group to "SNAP∅T", and a
    // narrower row would cut it, so rejoining with spaces would no longer give the round.
    for (const std::size_t width : {6u, 13u, 20u, 24u}) {
        SCOPED_TRACE(width);
        std::string joined;
        for (const ScoreSheetLine& line : ScoreSheetLines(sheet, width)) {
            EXPECT_LE(Columns(line.sent), width);
            // A row starts and ends on a whole group: its groups, rejoined, give the round.
            joined += (joined.empty() ? "" : " ") + line.sent;
        }
        // In the sent row ∅ stands only where the copy had an extra character, so removing it must
        // leave the sent text exactly.
        std::string withoutExtras = std::regex_replace(joined, std::regex("∅"), "");
        EXPECT_EQ(withoutExtras, sent);
    }
}

// The HTML's text with its tags left out and its entities read back.
std::string TextOf(const std::string& html) {
    // Tags go first: once "&lt;" has become "<", copied text could be taken for a tag.
    std::string text = std::regex_replace(html, std::regex("<[^>]*>"), "");
    text = std::regex_replace(text, std::regex("&lt;"), "<");
    text = std::regex_replace(text, std::regex("&gt;"), ">");
    text = std::regex_replace(text, std::regex("&quot;"), "\"");
    // The ampersand comes last, so that "&amp;lt;" reads back as the text "&lt;" and not as "<".
    return std::regex_replace(text, std::regex("&amp;"), "&");
}

TEST(ScoreSheetHtml, ShowsTheRowsInAMonospacedBlockWithMarkedErrors) {
    const std::string sent = "K?M=, KMURE SNAPT";
    // The copy has "<" for "?" and "&" for "=", both needing escapes, then a missed U and an extra
    // X, so one sheet shows all three error marks.
    const ScoreSheet sheet = BuildScoreSheet(sent, ScoreCopy(sent, "K<M&, KMRE SNAXPT"));
    const std::string html = ScoreSheetHtml(sheet, 12);
    EXPECT_NE(html.find("font-family:monospace"), std::string::npos);

    // Outside its own tags, no '<', and every '&' starts an entity.
    const std::string untagged =
        std::regex_replace(html, std::regex("<(pre|span) style=\"[^\"<>&]*\">|</(pre|span)>"), "");
    // Only pre and span tags with a plain style were stripped, so any other tag, or an unescaped
    // "<" from the copy, is still here to be found.
    EXPECT_EQ(untagged.find('<'), std::string::npos);
    EXPECT_TRUE(std::regex_match(untagged, std::regex("([^&]|&(lt|gt|amp|quot);)*")));
    // Without these two finds, the checks above would also pass on a sheet that had dropped the
    // characters.
    EXPECT_NE(html.find("&lt;"), std::string::npos);
    EXPECT_NE(html.find("&amp;"), std::string::npos);

    // The text is the plain rows, sent over copied, a blank line between pairs of rows;
    // nothing is marked with a Morse sign.
    std::string rows;
    // The width must be the one given to ScoreSheetHtml, or the rows would break elsewhere. At 12,
    // "K?M=, KMURE" takes 11 columns and SNAPT moves to a second row.
    for (const ScoreSheetLine& line : ScoreSheetLines(sheet, 12))
        rows += (rows.empty() ? "" : "\n\n") + line.sent + "\n" + line.copied;
    EXPECT_EQ(TextOf(html), rows);
    EXPECT_EQ(rows, "K?M=, KMURE\nK<M&, KM∅RE\n\nSNA∅PT\nSNAXPT");
    EXPECT_EQ(html.find('_'), std::string::npos);

    // Each kind of error by a sign of its own beside its colour.
    EXPECT_TRUE(std::regex_search(html, std::regex("underline\">&lt;</span>")));
    EXPECT_TRUE(std::regex_search(html, std::regex("bold\">∅</span>")));
    EXPECT_TRUE(std::regex_search(html, std::regex("line-through\">X</span>")));
}

TEST(ScoreSheetSpoken, SaysOnlyTheGroupsWithErrorsThenTheTotal) {
    const std::string sent = "KMURE SNAPT K?M=,";
    const ScoreSheet sheet = BuildScoreSheet(sent, ScoreCopy(sent, "KMRE SNAPT K,M=,X"));
    // Group 2 is right and goes unsaid, yet the next keeps its number, 3. The mark is 13 / (15 +
    // 1) = 81.25 %, a tie that must round up to 81,3; rounding ties to even would give 81,2.
    EXPECT_EQ(ScoreSheetSpoken(sheet),
              "Grupo 1: enviado K M U R E, copiado K M nada R E; faltou U. "
              "Grupo 3: enviado K interrogação M igual vírgula, copiado K vírgula M igual "
              "vírgula X; interrogação copiado como vírgula, X a mais. "
              "13 de 15 enviados certos, 1 a mais: nota 81,3 %.");
    const ScoreSheet clean = BuildScoreSheet("KM", ScoreCopy("KM", "KM"));
    EXPECT_EQ(ScoreSheetSpoken(clean), "Nenhum erro. 2 de 2 enviados certos: nota 100,0 %.");
}

TEST(ScoreSheetSpoken, ListsTenGroupsAndCountsTheRest) {
    std::string sent, copied;
    // Twelve groups with one wrong character each: ten are spoken and 12 - 10 = 2 are left to the
    // count.
    for (int g = 0; g < 12; ++g) {
        sent += "KM ";
        copied += "KX ";
    }
    const std::string spoken = ScoreSheetSpoken(BuildScoreSheet(sent, ScoreCopy(sent, copied)));
    EXPECT_NE(spoken.find("Grupo 10:"), std::string::npos);
    EXPECT_EQ(spoken.find("Grupo 11:"), std::string::npos);
    EXPECT_NE(spoken.find("Mais 2 grupos com erros."), std::string::npos);
}

TEST(ScoreSummary, CountsTheSentCharactersAndTheExtraOnesApart) {
    struct Row {
        int sent, right, extra;
        const char* text;
    };
    // Extras join the divisor but not the "de" count. The singular follows the number sent, and an
    // empty round must give 0,0 rather than divide by zero.
    const Row rows[] = {
        {50, 47, 1, "47 de 50 enviados certos, 1 a mais: nota 92,2 %"}, // 47 / 51
        {50, 50, 0, "50 de 50 enviados certos: nota 100,0 %"},
        {1, 1, 0, "1 de 1 enviado certo: nota 100,0 %"},
        {3, 2, 0, "2 de 3 enviados certos: nota 66,7 %"},
        {0, 0, 0, "0 de 0 enviados certos: nota 0,0 %"},
    };
    for (const Row& row : rows) {
        CopyScore score;
        score.sent = row.sent;
        score.right = row.right;
        // Everything not right is entered as missed, keeping right + wrong + missed equal to sent
        // while wrong stays at its default of zero.
        score.missed = row.sent - row.right;
        score.extra = row.extra;
        EXPECT_EQ(ScoreSummary(score), row.text);
    }
}

} // namespace
