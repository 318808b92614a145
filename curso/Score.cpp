// SPDX-License-Identifier: MIT
#include "curso/Score.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

namespace curso {

namespace {

// A text's characters, upper case, spaces left out (bytes outside ASCII as they are, whatever
// the locale), and after which of them a group ends (the text had a space there).
struct Characters {
    std::string text;
    std::vector<bool> groupEnds;
};

Characters Normalised(std::string_view text) {
    Characters out;
    out.text.reserve(text.size());
    bool space = false;
    for (const char c : text) {
        if (c == ' ' || (c >= '\t' && c <= '\r')) {
            space = true;
            continue;
        }
        if (space && !out.text.empty()) out.groupEnds.back() = true;
        space = false;
        out.text.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
        out.groupEnds.push_back(false);
    }
    return out;
}

using Word = std::uint64_t;
constexpr std::size_t WordBits = 64;

// The table of fewest edits cost[i][j] (sent[0..i) into copied[0..j)), one column per
// copied character (Myers' bit-vector algorithm, in blocks of 64 rows; the top row grows
// by one a column, cost[0][j] = j). A column holds its steps as bit vectors of Words()
// words each, bit i−1 standing for row i: `up` where cost[i][j] = cost[i−1][j] + 1, `down`
// where it is one less; optionally after them `right` where cost[i][j] = cost[i][j−1] + 1,
// `left` where it is one less.
class BitColumns {
public:
    explicit BitColumns(std::string_view sent)
        : words_((sent.size() + WordBits - 1) / WordBits), matches_(words_) {
        index_.fill(0); // the first vector matches nothing: for characters never sent
        for (std::size_t i = 0; i < sent.size(); ++i) {
            std::uint32_t& at = index_[static_cast<unsigned char>(sent[i])];
            if (!at) {
                at = static_cast<std::uint32_t>(matches_.size() / words_);
                matches_.resize(matches_.size() + words_);
            }
            matches_[at * words_ + i / WordBits] |= Word{1} << (i % WordBits);
        }
    }

    // Vertical steps only, or with the horizontal ones.
    std::size_t VerticalSize() const { return 2 * words_; }
    std::size_t FullSize() const { return 4 * words_; }

    // Column 0: cost[i][0] = i, every step up.
    void First(Word* column) const {
        std::fill(column, column + words_, ~Word{0});
        std::fill(column + words_, column + 2 * words_, Word{0});
    }

    // Column j into `to` from column j − 1 in `from` (they may be the same), `c` being the
    // j-th copied character, for the rows 1 to `rows` at least (each row depends only on
    // those above it); the horizontal steps too when `to` has room for them.
    void Next(const Word* from, Word* to, char c, bool horizontal, std::size_t rows) const {
        const Word* eqv = matches_.data() + index_[static_cast<unsigned char>(c)] * words_;
        const std::size_t words = std::min(words_, (rows + WordBits - 1) / WordBits);
        int carry = 1; // the horizontal step entering this block's top row
        for (std::size_t w = 0; w < words; ++w) {
            Word eq = eqv[w];
            const Word pv = from[w], mv = from[words_ + w];
            const Word carryDown = carry < 0 ? 1 : 0;
            const Word xv = eq | mv;
            eq |= carryDown;
            const Word xh = (((eq & pv) + pv) ^ pv) | eq;
            Word ph = mv | ~(xh | pv);
            Word mh = pv & xh;
            if (horizontal) {
                to[2 * words_ + w] = ph;
                to[3 * words_ + w] = mh;
            }
            const int out =
                static_cast<int>(ph >> (WordBits - 1)) - static_cast<int>(mh >> (WordBits - 1));
            ph = (ph << 1) | (carry > 0 ? 1 : 0);
            mh = (mh << 1) | carryDown;
            to[w] = mh | ~(xv | ph);
            to[words_ + w] = ph & xv;
            carry = out;
        }
    }

    // cost[i][j] from column j.
    int Cost(const Word* column, std::size_t j, std::size_t i) const {
        int cost = static_cast<int>(j);
        for (std::size_t row = 1; row <= i; ++row)
            cost += Vertical(column, row);
        return cost;
    }

    // cost[i][j] − cost[i−1][j], for i ≥ 1.
    int Vertical(const Word* column, std::size_t i) const { return Step(column, i); }
    // cost[i][j] − cost[i][j−1], for j ≥ 1, from a column with its horizontal steps.
    int Horizontal(const Word* column, std::size_t i) const { return Step(column + 2 * words_, i); }

private:
    int Step(const Word* steps, std::size_t i) const {
        const std::size_t w = (i - 1) / WordBits;
        const Word bit = Word{1} << ((i - 1) % WordBits);
        return (steps[w] & bit) ? 1 : (steps[words_ + w] & bit) ? -1 : 0;
    }

    std::size_t words_;
    std::array<std::uint32_t, 256> index_;
    std::vector<Word> matches_; // per sent character, the rows where it was sent
};

std::size_t CeilSqrt(std::size_t x) {
    std::size_t r = 1;
    while (r * r < x)
        ++r;
    return r;
}

// The columns of the table as the walk back needs them, in memory that grows as
// √(copied) columns: every k-th column is kept on the way forward, and the k columns after
// one are worked out again, with their horizontal steps, when the walk reaches them. The
// whole table costs twice the forward pass, and nothing is kept per cell.
class ColumnStore {
public:
    ColumnStore(const BitColumns& table, std::size_t sentSize, std::string_view copied)
        : table_(table), copied_(copied), every_(CeilSqrt(copied.size() + 1)),
          kept_((copied.size() / every_ + 1) * table.VerticalSize()),
          block_((every_ + 1) * table.FullSize()) {
        const std::size_t size = table.VerticalSize();
        std::vector<Word> column(size);
        table.First(column.data());
        std::copy(column.begin(), column.end(), kept_.begin());
        for (std::size_t j = 1; j <= copied.size(); ++j) {
            table.Next(column.data(), column.data(), copied[j - 1], false, sentSize);
            if (j % every_ == 0)
                std::copy(column.begin(), column.end(),
                          kept_.begin() + static_cast<std::ptrdiff_t>(j / every_ * size));
        }
        cost_ = table.Cost(column.data(), copied.size(), sentSize);
    }

    // The fewest edits of all: cost[sent][copied].
    int Cost() const { return cost_; }

    // Column j ≥ 1 with its horizontal steps, and column j − 1 (its vertical steps), valid
    // until the next call, for the rows 1 to `rows` at least. The walk back only goes up,
    // so a block is worked out only as far down as the walk stands when it enters it.
    std::pair<const Word*, const Word*> ColumnAndLeft(std::size_t j, std::size_t rows) {
        const std::size_t first = (j - 1) / every_ * every_;
        const std::size_t size = table_.FullSize();
        if (first != blockFirst_) {
            blockFirst_ = first;
            const auto start =
                kept_.begin() + static_cast<std::ptrdiff_t>(first / every_ * table_.VerticalSize());
            std::copy(start, start + static_cast<std::ptrdiff_t>(table_.VerticalSize()),
                      block_.begin());
            const std::size_t last = std::min(first + every_, copied_.size());
            for (std::size_t c = first + 1; c <= last; ++c) {
                Word* column = block_.data() + (c - first) * size;
                table_.Next(column - size, column, copied_[c - 1], true, rows);
            }
        }
        const Word* column = block_.data() + (j - first) * size;
        return {column, column - size};
    }

private:
    const BitColumns& table_;
    std::string_view copied_;
    std::size_t every_;
    std::vector<Word> kept_;
    std::vector<Word> block_;
    std::size_t blockFirst_ = static_cast<std::size_t>(-1);
    int cost_ = 0;
};

// Cells a tie-breaking alignment may fill: two bits each, so at most 1 MB.
constexpr std::size_t MostBandCells = std::size_t{4} << 20;

// Among the alignments of fewest edits `cost`, the one that keeps the most group ends of
// `a` and `b` together (a sent group's end against a copied group's end), ties beyond that
// broken as AlignBackwards breaks them; last pair first. Every such alignment stays within
// `cost` of the diagonal that joins both ends, so only that band of the table is filled.
// Nothing when the band would take more than MostBandCells.
std::optional<std::vector<std::pair<char, char>>> AlignByGroups(const Characters& a,
                                                                const Characters& b, int cost) {
    const auto n = static_cast<std::ptrdiff_t>(a.text.size());
    const auto m = static_cast<std::ptrdiff_t>(b.text.size());
    const std::ptrdiff_t skew = m - n, spare = (cost - std::abs(skew)) / 2;
    const std::ptrdiff_t low = std::min<std::ptrdiff_t>(0, skew) - spare; // j − i, least
    const std::ptrdiff_t width = std::abs(skew) + 2 * spare + 1;
    if (static_cast<std::size_t>(width) * static_cast<std::size_t>(n + 1) > MostBandCells)
        return std::nullopt;
    // An alignment's worth: edits first, then one less for each pair of group ends kept.
    constexpr std::int64_t Edit = std::int64_t{1} << 32;
    constexpr std::int64_t Never = std::numeric_limits<std::int64_t>::max() / 2;
    enum Step : std::uint8_t { Pair, Missed, Extra };
    std::vector<std::uint8_t> steps((static_cast<std::size_t>(width * (n + 1)) + 3) / 4);
    const auto setStep = [&](std::ptrdiff_t i, std::ptrdiff_t k, Step step) {
        const auto at = static_cast<std::size_t>(i * width + k);
        steps[at / 4] = static_cast<std::uint8_t>(steps[at / 4] | step << (2 * (at % 4)));
    };
    const auto stepAt = [&](std::ptrdiff_t i, std::ptrdiff_t k) {
        const auto at = static_cast<std::size_t>(i * width + k);
        return static_cast<Step>(steps[at / 4] >> (2 * (at % 4)) & 3);
    };
    const auto bothEnd = [&](std::ptrdiff_t i, std::ptrdiff_t j) {
        return i > 0 && i < n && j > 0 && j < m && a.groupEnds[static_cast<std::size_t>(i - 1)] &&
               b.groupEnds[static_cast<std::size_t>(j - 1)];
    };
    std::vector<std::int64_t> above(static_cast<std::size_t>(width), Never), row(above);
    for (std::ptrdiff_t i = 0; i <= n; ++i) {
        for (std::ptrdiff_t k = 0; k < width; ++k) {
            const std::ptrdiff_t j = i + low + k;
            std::int64_t best = Never;
            Step step = Pair;
            if (j < 0 || j > m) {
                row[static_cast<std::size_t>(k)] = Never;
                continue;
            }
            if (i == 0 && j == 0) best = 0;
            const auto offer = [&](std::int64_t worth, Step s) {
                if (worth < best) best = worth, step = s;
            };
            if (i > 0 && j > 0 && above[static_cast<std::size_t>(k)] < Never)
                offer(above[static_cast<std::size_t>(k)] +
                          (a.text[static_cast<std::size_t>(i - 1)] ==
                                   b.text[static_cast<std::size_t>(j - 1)]
                               ? 0
                               : Edit),
                      Pair);
            if (i > 0 && k + 1 < width && above[static_cast<std::size_t>(k + 1)] < Never)
                offer(above[static_cast<std::size_t>(k + 1)] + Edit, Missed);
            if (j > 0 && k > 0 && row[static_cast<std::size_t>(k - 1)] < Never)
                offer(row[static_cast<std::size_t>(k - 1)] + Edit, Extra);
            row[static_cast<std::size_t>(k)] = best < Never ? best - (bothEnd(i, j) ? 1 : 0) : best;
            if (best < Never) setStep(i, k, step);
        }
        std::swap(above, row);
    }
    std::vector<std::pair<char, char>> pairs;
    pairs.reserve(static_cast<std::size_t>(n + m));
    for (std::ptrdiff_t i = n, j = m; i > 0 || j > 0;) {
        switch (stepAt(i, j - i - low)) {
        case Pair:
            pairs.emplace_back(a.text[static_cast<std::size_t>(i - 1)],
                               b.text[static_cast<std::size_t>(j - 1)]);
            --i, --j;
            break;
        case Missed:
            pairs.emplace_back(a.text[static_cast<std::size_t>(i - 1)], '\0');
            --i;
            break;
        case Extra:
            pairs.emplace_back('\0', b.text[static_cast<std::size_t>(j - 1)]);
            --j;
            break;
        }
    }
    return pairs;
}

// The alignment, last pair first: by the groups where that fits in memory, else walking
// back through the table.
std::vector<std::pair<char, char>> AlignBackwards(const Characters& sent,
                                                  const Characters& copied) {
    const std::string_view a = sent.text, b = copied.text;
    std::vector<std::pair<char, char>> pairs;
    std::size_t i = a.size(), j = b.size();
    if (i > 0 && j > 0) {
        const BitColumns table(a);
        ColumnStore columns(table, a.size(), b);
        if (auto byGroups = AlignByGroups(sent, copied, columns.Cost())) return *byGroups;
        pairs.reserve(a.size() + b.size());
        int here = columns.Cost(); // cost[i][j]
        while (i > 0 && j > 0) {
            const auto [column, leftColumn] = columns.ColumnAndLeft(j, i);
            const int left = here - table.Horizontal(column, i);     // cost[i][j−1]
            const int leftUp = left - table.Vertical(leftColumn, i); // cost[i−1][j−1]
            if (here == leftUp + (a[i - 1] == b[j - 1] ? 0 : 1)) {
                pairs.emplace_back(a[i - 1], b[j - 1]);
                here = leftUp;
                --i, --j;
            } else if (table.Vertical(column, i) == 1) {
                pairs.emplace_back(a[i - 1], '\0');
                here -= 1;
                --i;
            } else {
                pairs.emplace_back('\0', b[j - 1]);
                here = left;
                --j;
            }
        }
    }
    for (; i > 0; --i)
        pairs.emplace_back(a[i - 1], '\0');
    for (; j > 0; --j)
        pairs.emplace_back('\0', b[j - 1]);
    return pairs;
}

} // namespace

std::size_t AlignedCopyLength(std::size_t sentCharacters) {
    return 2 * sentCharacters + 64;
}

CopyScore ScoreCopy(std::string_view sentText, std::string_view copiedText) {
    const Characters a = Normalised(sentText), b = Normalised(copiedText);
    const std::size_t alignedLength = std::min(b.text.size(), AlignedCopyLength(a.text.size()));
    Characters aligned{
        b.text.substr(0, alignedLength),
        std::vector<bool>(b.groupEnds.begin(),
                          b.groupEnds.begin() + static_cast<std::ptrdiff_t>(alignedLength))};

    CopyScore score;
    score.pairs = AlignBackwards(a, aligned);
    std::reverse(score.pairs.begin(), score.pairs.end());
    for (std::size_t j = alignedLength; j < b.text.size(); ++j)
        score.pairs.emplace_back('\0', b.text[j]);
    // Where the copy's groups begin, pair by pair, for the sheet.
    score.startsCopiedGroup.assign(score.pairs.size(), false);
    for (std::size_t p = 0, j = 0; p < score.pairs.size(); ++p) {
        if (!score.pairs[p].second) continue;
        score.startsCopiedGroup[p] = j > 0 && b.groupEnds[j - 1];
        ++j;
    }
    for (const auto& [sent, copied] : score.pairs) {
        if (!sent) {
            ++score.extra;
            continue;
        }
        ++score.sent;
        CharacterTally& tally = score.byCharacter[sent];
        ++tally.sent;
        if (copied == sent) {
            ++score.right;
            ++tally.right;
        } else if (copied && copied != NotCopiedSign) {
            ++score.wrong;
            ++score.confusions[{sent, copied}];
        } else {
            ++score.missed; // not copied, or marked as not copied
        }
    }
    return score;
}

} // namespace curso
