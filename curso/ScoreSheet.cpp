// SPDX-License-Identifier: MIT
#include "curso/ScoreSheet.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace curso {

namespace {

// Turns the scored pairs of a copy into groups of cells, then renders those groups as plain rows,
// HTML rows or spoken Portuguese. BuildScoreSheet cuts the pairs into groups by the run lengths of
// the sent text. The plain and HTML renderers both go through Layout, and both take their cell
// text from SentText and CopiedText, so their rows break and align alike. The spoken form walks
// the groups directly and needs no width. The functions share no mutable state; a built sheet is
// only read.
constexpr std::string_view WrongStyle = "color:#e5484d;font-weight:bold;text-decoration:underline";
constexpr std::string_view MissedStyle = "color:#c86400;font-weight:bold";
constexpr std::string_view ExtraStyle = "color:#a855f7;font-weight:bold";
constexpr std::string_view ExtraCopiedStyle =
    "color:#a855f7;font-weight:bold;text-decoration:line-through";

// One character as shown: a byte that is not printable ASCII (a piece of a character the
// course never sends) as the replacement sign, so the text stays valid UTF-8.
std::string Shown(char c) {
    // A space, a control byte, DEL and '\0' all fall outside the range too, so callers test for an
    // empty side before coming here.
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x21 && byte < 0x7f ? std::string(1, c) : std::string("\uFFFD");
}

std::string HiddenText(int hidden) {
    return "\u2026+" + std::to_string(hidden);
}

// Counted in columns, not bytes: the ellipsis and plus take two, then one per digit, so a cell
// hiding 12 extras is 4 wide. Any other cell is 1, even when its sign takes several bytes in
// UTF-8.
std::size_t Width(const ScoreCell& cell) {
    return cell.hiddenExtras ? 2 + std::to_string(cell.hiddenExtras).size() : 1;
}

// The column count is passed in because text.size() counts bytes, and ∅ has three. It must not
// exceed width, or the unsigned subtraction wraps round.
std::string Padded(std::string text, std::size_t columns, std::size_t width) {
    return text + std::string(width - columns, ' ');
}

// The upper row is padded to the width of the cell, so that a wide "…+N" below it does not shift
// the characters that follow.
std::string SentText(const ScoreCell& cell) {
    return Padded(cell.kind == CellKind::Extra ? std::string(NothingSign) : Shown(cell.sent), 1,
                  Width(cell));
}

std::string CopiedText(const ScoreCell& cell) {
    // Tested first because a counting cell has '\0' as its copied character, which Shown would
    // turn into a replacement sign.
    if (cell.hiddenExtras) return HiddenText(cell.hiddenExtras);
    // A missed character shows ∅, or the sign the learner typed for "not copied".
    return cell.kind == CellKind::Missed && !cell.copied ? std::string(NothingSign)
                                                         : Shown(cell.copied);
}

// A run of a group's cells on one row.
struct Piece {
    // Borrowed from the sheet given to Layout: the rows are valid only while that sheet lives and
    // its groups stay unchanged.
    const ScoreGroup* group;
    std::size_t first, last; // cells [first, last)
};

// The rows: whole groups while they fit, a group wider than a row cut at the width.
std::vector<std::vector<Piece>> Layout(const ScoreSheet& sheet, std::size_t width) {
    // A width of 0 is taken as 1.
    width = std::max<std::size_t>(width, 1);
    std::vector<std::vector<Piece>> rows;
    std::size_t used = 0;
    for (const ScoreGroup& group : sheet.groups) {
        std::size_t groupWidth = 0;
        for (const ScoreCell& cell : group.cells)
            groupWidth += Width(cell);
        if (groupWidth <= width) {
            // The 1 is the space between groups. At width 11, two groups of five fill a row
            // exactly (5 + 1 + 5), and a third opens the next.
            if (rows.empty() || used + 1 + groupWidth > width) {
                rows.emplace_back();
                used = groupWidth;
            } else {
                used += 1 + groupWidth;
            }
            rows.back().push_back({&group, 0, group.cells.size()});
            continue;
        }
        for (std::size_t first = 0; first < group.cells.size();) {
            // The first cell is taken even if it alone is wider than the row, so each pass
            // advances and the loop ends. At width 10, a group of 25 single-column cells gives
            // rows of 10, 10 and 5.
            std::size_t last = first, taken = 0;
            while (last < group.cells.size() &&
                   (last == first || taken + Width(group.cells[last]) <= width))
                taken += Width(group.cells[last++]);
            rows.push_back({{&group, first, last}});
            used = width; // nothing joins a cut group's row
            first = last;
        }
    }
    return rows;
}

// Works byte by byte, which leaves UTF-8 signs whole: the bytes of a multi-byte character are all
// above ASCII and match none of the cases.
std::string Escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

// The text is escaped here, so callers pass it raw; the style goes in as it is and must hold no
// double quote.
std::string Span(std::string_view style, std::string_view text) {
    return "<span style=\"" + std::string(style) + "\">" + Escaped(text) + "</span>";
}

// A character's name as a screen reader should say it.
std::string Spoken(char c) {
    switch (c) {
    case '.':
        return "ponto";
    case ',':
        return "vírgula";
    case '?':
        return "interrogação";
    case '=':
        return "igual";
    case '/':
        return "barra";
    case '-':
        return "hífen";
    case '(':
        return "parêntese";
    case ':':
        return "dois-pontos";
    case ';':
        return "ponto e vírgula";
    case '"':
        return "aspas";
    case '\'':
        return "apóstrofo";
    case '$':
        return "cifrão";
    default:
        return Shown(c);
    }
}

std::string Percent(double fraction) {
    // Rounded once, before the split, so that a carry reaches the whole part: 0.9996 gives 1000
    // tenths and "100,0 %", and 0.922 gives "92,2 %". The split expects a fraction of zero or
    // more.
    const long long tenths = std::llround(fraction * 1000);
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " %";
}

} // namespace

// Extras count as errors as well as wrong and missed characters; a group without cells has none.
bool ScoreGroup::HasErrors() const {
    return std::any_of(cells.begin(), cells.end(),
                       [](const ScoreCell& c) { return c.kind != CellKind::Right; });
}

ScoreSheet BuildScoreSheet(std::string_view sentText, const CopyScore& score) {
    ScoreSheet sheet;
    sheet.summary = ScoreSummary(score);
    // Lengths of the sent groups: "KM URE" gives 2 and 3. Repeated, leading or trailing spaces add
    // no entry, so each length counted here is at least 1.
    std::vector<std::size_t> sizes;
    bool inGroup = false;
    for (const char c : sentText) {
        const bool space = c == ' ' || (c >= '\t' && c <= '\r');
        if (!space && !inGroup) sizes.push_back(0);
        if (!space) ++sizes.back();
        inGroup = !space;
    }
    // With nothing scored the sheet has its summary but no groups, and the code below may rely on
    // there being a pair.
    if (score.pairs.empty()) return sheet;

    std::size_t placed = 0; // sent characters in the last group
    int extrasInARow = 0;
    sheet.groups.emplace_back();
    // A size no count reaches: without groups in the text, all the pairs stay in a single group.
    if (sizes.empty()) sizes.push_back(std::numeric_limits<std::size_t>::max());
    // Keeps sizes at least as long as the groups, so that sizes[groups.size() - 1] stays in range.
    // A group beyond those of the text gets the unreachable size and takes all that is left.
    const auto nextGroup = [&] {
        sheet.groups.emplace_back();
        if (sizes.size() < sheet.groups.size())
            sizes.push_back(std::numeric_limits<std::size_t>::max());
        placed = 0;
    };
    for (std::size_t p = 0; p < score.pairs.size(); ++p) {
        // '\0' on the sent side marks an extra; the flag for the start of a copied group counts as
        // false where the score has none for this pair.
        const auto [sent, copied] = score.pairs[p];
        const bool startsCopiedGroup =
            p < score.startsCopiedGroup.size() && score.startsCopiedGroup[p];
        if (!sent) {
            // An extra the learner typed at the start of a group, after a whole sent group,
            // opens the next group, as the learner wrote it.
            if (startsCopiedGroup && placed == sizes[sheet.groups.size() - 1] &&
                sheet.groups.size() < sizes.size())
                nextGroup();
            std::vector<ScoreCell>& cells = sheet.groups.back().cells;
            if (++extrasInARow <= ShownExtrasInARow)
                cells.push_back({'\0', copied, CellKind::Extra, 0});
            else if (extrasInARow == ShownExtrasInARow + 1)
                cells.push_back({'\0', '\0', CellKind::Extra, 1});
            else
                ++cells.back().hiddenExtras;
            continue;
        }
        extrasInARow = 0;
        // The next group opens only when a sent character needs it, so extras that follow a full
        // group stay at its end and no empty group trails the sheet.
        if (placed == sizes[sheet.groups.size() - 1]) nextGroup();
        ++placed;
        // Equality comes first: a sent character that is itself the NotCopiedSign, copied as such,
        // is right and not missed.
        const CellKind kind = copied == sent                      ? CellKind::Right
                              : copied && copied != NotCopiedSign ? CellKind::Wrong
                                                                  : CellKind::Missed;
        sheet.groups.back().cells.push_back({sent, copied, kind, 0});
    }
    return sheet;
}

std::vector<ScoreSheetLine> ScoreSheetLines(const ScoreSheet& sheet, std::size_t width) {
    std::vector<ScoreSheetLine> lines;
    for (const std::vector<Piece>& row : Layout(sheet, width)) {
        ScoreSheetLine& line = lines.emplace_back();
        for (const Piece& piece : row) {
            // Compares addresses to find the first piece of the row, which gets no space before
            // it.
            if (&piece != &row.front()) {
                line.sent += ' ';
                line.copied += ' ';
                line.kinds += ' ';
            }
            for (std::size_t c = piece.first; c < piece.last; ++c) {
                const ScoreCell& cell = piece.group->cells[c];
                line.sent += SentText(cell);
                line.copied += CopiedText(cell);
                // One letter per column, repeated for a wide cell. Since ∅ and the ellipsis take
                // several bytes, kinds is indexed by column and not by byte offset into sent or
                // copied.
                line.kinds += std::string(Width(cell), static_cast<char>(cell.kind));
            }
        }
    }
    return lines;
}

std::string ScoreSheetHtml(const ScoreSheet& sheet, std::size_t width) {
    std::string html = "<pre style=\"font-family:monospace\">";
    bool firstRow = true;
    for (const std::vector<Piece>& row : Layout(sheet, width)) {
        std::string sent, copied;
        for (const Piece& piece : row) {
            if (&piece != &row.front()) {
                sent += ' ';
                copied += ' ';
            }
            for (std::size_t c = piece.first; c < piece.last; ++c) {
                const ScoreCell& cell = piece.group->cells[c];
                switch (cell.kind) {
                case CellKind::Right:
                    // Escaping comes after the padding and after Layout has measured the cells: an
                    // entity such as &lt; is four bytes in the markup but one column on screen.
                    sent += Escaped(SentText(cell));
                    copied += Escaped(CopiedText(cell));
                    break;
                case CellKind::Wrong:
                    sent += Escaped(SentText(cell));
                    copied += Span(WrongStyle, CopiedText(cell));
                    break;
                case CellKind::Missed:
                    sent += Escaped(SentText(cell));
                    copied += Span(MissedStyle, CopiedText(cell));
                    break;
                case CellKind::Extra:
                    sent += Span(ExtraStyle, SentText(cell));
                    // The count of hidden extras is not struck through, as it is a number and not
                    // something the learner typed.
                    copied +=
                        Span(cell.hiddenExtras ? ExtraStyle : ExtraCopiedStyle, CopiedText(cell));
                    break;
                }
            }
        }
        html += (firstRow ? "" : "\n\n") + sent + "\n" + copied;
        firstRow = false;
    }
    return html + "</pre>";
}

std::string ScoreSheetSpoken(const ScoreSheet& sheet) {
    constexpr int Listed = 10;
    std::string text;
    int withErrors = 0;
    for (std::size_t g = 0; g < sheet.groups.size(); ++g) {
        const ScoreGroup& group = sheet.groups[g];
        if (!group.HasErrors()) continue;
        // Groups past the tenth are still counted, for the closing "Mais N" sentence; 13 groups
        // with errors list ten and end with "Mais 3 grupos com erros."
        if (++withErrors > Listed) continue;
        std::string sent, copied, errors;
        const auto add = [](std::string& list, std::string_view sep, const std::string& item) {
            list += (list.empty() ? "" : std::string(sep)) + item;
        };
        for (const ScoreCell& cell : group.cells) {
            // Handled before the rest because both its characters are '\0' and it would otherwise
            // be read as "nada".
            if (cell.hiddenExtras) {
                add(copied, " ", "e mais " + std::to_string(cell.hiddenExtras));
                add(errors, ", ", "outros " + std::to_string(cell.hiddenExtras) + " a mais");
                continue;
            }
            if (cell.sent) add(sent, " ", Spoken(cell.sent));
            add(copied, " ", cell.copied ? Spoken(cell.copied) : "nada");
            if (cell.kind == CellKind::Wrong)
                add(errors, ", ", Spoken(cell.sent) + " copiado como " + Spoken(cell.copied));
            else if (cell.kind == CellKind::Missed)
                add(errors, ", ", "faltou " + Spoken(cell.sent));
            else if (cell.kind == CellKind::Extra)
                add(errors, ", ", Spoken(cell.copied) + " a mais");
        }
        // The number is the group's place in the whole sheet, groups without errors included. Only
        // the sent side can be empty, in a group made of extras alone, since each cell adds to the
        // copied list.
        text += "Grupo " + std::to_string(g + 1) + ": enviado " + (sent.empty() ? "nada" : sent) +
                ", copiado " + copied + "; " + errors + ". ";
    }
    if (withErrors > Listed)
        text += "Mais " + std::to_string(withErrors - Listed) +
                (withErrors - Listed == 1 ? " grupo com erros. " : " grupos com erros. ");
    // Also said for a sheet without groups.
    if (!withErrors) text += "Nenhum erro. ";
    return text + sheet.summary + ".";
}

// Has no final full stop, which ScoreSheetSpoken adds; the extras are left out when there are
// none.
std::string ScoreSummary(const CopyScore& score) {
    std::string text = std::to_string(score.right) + " de " + std::to_string(score.sent) +
                       (score.sent == 1 ? " enviado certo" : " enviados certos");
    if (score.extra) text += ", " + std::to_string(score.extra) + " a mais";
    return text + ": nota " + Percent(score.Fraction());
}

} // namespace curso
