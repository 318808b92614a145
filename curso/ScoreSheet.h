// SPDX-License-Identifier: MIT
// A copy's score laid out to be read at a glance: the round in its groups as sent, and
// under each sent character what was copied for it, one column each in a monospaced font.
//
//   ScoreCopy(sent, copied) ─► BuildScoreSheet(sent text, score) ─► ScoreSheet (groups of cells)
//        ├─► ScoreSheetLines: plain rows, sent over copied, wrapped between groups
//        ├─► ScoreSheetHtml: the same rows as rich text, errors in colour and by a sign
//        └─► ScoreSheetSpoken: the groups with errors and the total, for a screen reader
//
// Where one side has nothing, the cell shows ∅ (U+2205): never '.', '_' or '-', which are
// Morse signs here. Texts are UTF-8, in Portuguese.
#pragma once

#include "curso/Score.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace curso {

// "Nothing here", in a cell whose side is empty.
inline constexpr std::string_view NothingSign = "\u2205";

enum class CellKind : char { Right = 'r', Wrong = 'w', Missed = 'm', Extra = 'e' };

struct ScoreCell {
    char sent = '\0';   // '\0' for an extra character
    char copied = '\0'; // '\0' for a missed one (or the NotCopiedSign typed for it)
    CellKind kind = CellKind::Right;
    // For a long run of extra characters, the ones past the first few are one cell that
    // counts them (sent and copied '\0'); 0 for any other cell.
    int hiddenExtras = 0;
};

// One group as sent (a five-character group, a word, a call sign), with the extra
// characters copied after it; extras before the first group open the first, and extras
// the learner typed at the start of a group of the copy open the group after.
struct ScoreGroup {
    std::vector<ScoreCell> cells;
    bool HasErrors() const;
};

struct ScoreSheet {
    std::vector<ScoreGroup> groups;
    std::string summary; // ScoreSummary of the score
};

// How many extra characters in a row are shown one by one before the rest is counted.
inline constexpr int ShownExtrasInARow = 20;

// The sheet of `score`, which ScoreCopy gave for `sentText` (with its spaces: its groups
// are the runs of characters between them). Should the text hold other characters than
// were scored, the cells left over form one last group.
ScoreSheet BuildScoreSheet(std::string_view sentText, const CopyScore& score);

// Rows as plain text: `sent` above `copied`, column for column (∅ and each character one
// column; a counted run of extras "…+N" as wide as it is), groups parted by one space.
// `kinds` has one letter per column: 'r' right, 'w' wrong, 'm' missed, 'e' extra, ' '
// between groups. A row holds as many whole groups as fit in `width` columns; only a group
// wider than a row on its own is cut, at the width.
struct ScoreSheetLine {
    std::string sent;
    std::string copied;
    std::string kinds;
};
std::vector<ScoreSheetLine> ScoreSheetLines(const ScoreSheet& sheet, std::size_t width);

// The rows as HTML for a Qt rich-text view: one monospaced block, the rows in pairs with a
// blank line between pairs. Wrong copies are red, bold and underlined; missed ones an
// orange, bold ∅; extra ones violet, bold and struck through, under a violet ∅. The
// colours read on light and dark backgrounds alike; the legend below says the signs.
std::string ScoreSheetHtml(const ScoreSheet& sheet, std::size_t width);
inline constexpr std::string_view ScoreSheetLegend =
    "Sublinhado: copiado errado · ∅ ou ? embaixo: faltou · riscado, com ∅ em cima: a mais";

// Plain Portuguese for a screen reader: each group with errors ("Grupo 3: enviado K M U R
// E, copiado K M nada R E; faltou U."), at most ten of them, then the summary. Signs are
// named ("vírgula", "interrogação"), as a reader may skip them.
std::string ScoreSheetSpoken(const ScoreSheet& sheet);

// "47 de 50 enviados certos, 1 a mais: nota 92,2 %": the sent characters copied right of
// those sent, the extra ones apart, and the score (CopyScore::Fraction, which counts the
// extras against, as a percentage with a decimal comma).
std::string ScoreSummary(const CopyScore& score);

} // namespace curso
