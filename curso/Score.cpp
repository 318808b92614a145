// SPDX-License-Identifier: MIT
#include "curso/Score.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstdint>
#include <string>

namespace curso {

namespace {

std::string Normalised(std::string_view text) {
    std::string out;
    for (const char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return out;
}

using Word = std::uint64_t;
constexpr std::size_t WordBits = 64;

// The table of fewest edits cost[i][j] (sent[0..i) into copied[0..j)), one column per
// copied character, each column held as its vertical steps: bit i−1 of `up` is set where
// cost[i][j] = cost[i−1][j] + 1, of `down` where it is one less (Myers' bit-vector
// algorithm, in blocks of 64 rows; the top row grows by one a column, cost[0][j] = j).
class BitColumns {
public:
    explicit BitColumns(std::string_view sent) : words_((sent.size() + WordBits - 1) / WordBits) {
        index_.fill(0); // 0: a character that was not sent matches no row
        for (std::size_t i = 0; i < sent.size(); ++i) {
            std::uint16_t& at = index_[static_cast<unsigned char>(sent[i])];
            if (!at) {
                at = static_cast<std::uint16_t>(matches_.size() / words_ + 1);
                matches_.resize(matches_.size() + words_);
            }
            matches_[(at - 1) * words_ + i / WordBits] |= Word{1} << (i % WordBits);
        }
    }

    std::size_t Words() const { return words_; }
    // A column is `up` then `down`, Words() each.
    std::size_t ColumnSize() const { return 2 * words_; }

    // Column 0: cost[i][0] = i, every step up.
    void First(Word* column) const {
        std::fill(column, column + words_, ~Word{0});
        std::fill(column + words_, column + 2 * words_, Word{0});
    }

    // The column after `column`, for one more copied character `c`.
    void Next(Word* column, char c) const {
        const std::uint16_t at = index_[static_cast<unsigned char>(c)];
        Word* up = column;
        Word* down = column + words_;
        int carry = 1; // the horizontal step entering this block's top row
        for (std::size_t w = 0; w < words_; ++w) {
            Word eq = at ? matches_[(at - 1) * words_ + w] : 0;
            const Word pv = up[w], mv = down[w];
            const Word carryDown = carry < 0 ? 1 : 0;
            const Word xv = eq | mv;
            eq |= carryDown;
            const Word xh = (((eq & pv) + pv) ^ pv) | eq;
            Word ph = mv | ~(xh | pv);
            Word mh = pv & xh;
            const int out =
                static_cast<int>(ph >> (WordBits - 1)) - static_cast<int>(mh >> (WordBits - 1));
            ph = (ph << 1) | (carry > 0 ? 1 : 0);
            mh = (mh << 1) | carryDown;
            up[w] = mh | ~(xv | ph);
            down[w] = ph & xv;
            carry = out;
        }
    }

    // cost[i][j] from column j.
    int Cost(const Word* column, std::size_t j, std::size_t i) const {
        int cost = static_cast<int>(j);
        const Word* up = column;
        const Word* down = column + words_;
        for (std::size_t w = 0; w < i / WordBits; ++w)
            cost += std::popcount(up[w]) - std::popcount(down[w]);
        if (const std::size_t rest = i % WordBits) {
            const Word mask = (Word{1} << rest) - 1;
            cost +=
                std::popcount(up[i / WordBits] & mask) - std::popcount(down[i / WordBits] & mask);
        }
        return cost;
    }

    // cost[i][j] − cost[i−1][j], for i ≥ 1.
    int Step(const Word* column, std::size_t i) const {
        const std::size_t w = (i - 1) / WordBits;
        const Word bit = Word{1} << ((i - 1) % WordBits);
        return (column[w] & bit) ? 1 : (column[words_ + w] & bit) ? -1 : 0;
    }

private:
    std::size_t words_;
    std::array<std::uint16_t, 256> index_;
    std::vector<Word> matches_; // per sent character, the rows where it was sent
};

std::size_t CeilSqrt(std::size_t x) {
    std::size_t r = 1;
    while (r * r < x)
        ++r;
    return r;
}

// The columns of the table as the walk back needs them, two neighbours at a time, in
// memory that grows as √(copied) columns: every k-th column is kept on the way forward,
// and the k columns after one are worked out again when the walk reaches them.
class ColumnStore {
public:
    ColumnStore(const BitColumns& table, std::string_view copied)
        : table_(table), copied_(copied), every_(CeilSqrt(copied.size() + 1)),
          kept_((copied.size() / every_ + 1) * table.ColumnSize()),
          block_((every_ + 1) * table.ColumnSize()) {
        const std::size_t size = table.ColumnSize();
        std::vector<Word> column(size);
        table.First(column.data());
        std::copy(column.begin(), column.end(), kept_.begin());
        for (std::size_t j = 1; j <= copied.size(); ++j) {
            table.Next(column.data(), copied[j - 1]);
            if (j % every_ == 0)
                std::copy(column.begin(), column.end(),
                          kept_.begin() + static_cast<std::ptrdiff_t>(j / every_ * size));
        }
    }

    // Column j (0 ≤ j ≤ copied size), valid until a column of another block is asked for.
    // Columns j and j − 1 (j ≥ 1) are always in the same block.
    const Word* Column(std::size_t j, std::size_t jNeighbour) {
        const std::size_t first =
            (std::max(j, jNeighbour) == 0 ? 0 : std::max(j, jNeighbour) - 1) / every_ * every_;
        const std::size_t size = table_.ColumnSize();
        if (first != blockFirst_) {
            blockFirst_ = first;
            const auto start = kept_.begin() + static_cast<std::ptrdiff_t>(first / every_ * size);
            std::copy(start, start + static_cast<std::ptrdiff_t>(size), block_.begin());
            const std::size_t last = std::min(first + every_, copied_.size());
            for (std::size_t c = first + 1; c <= last; ++c) {
                Word* column = block_.data() + (c - first) * size;
                std::copy(column - size, column, column);
                table_.Next(column, copied_[c - 1]);
            }
        }
        return block_.data() + (j - first) * size;
    }

private:
    const BitColumns& table_;
    std::string_view copied_;
    std::size_t every_;
    std::vector<Word> kept_;
    std::vector<Word> block_;
    std::size_t blockFirst_ = static_cast<std::size_t>(-1);
};

// The alignment, last pair first.
std::vector<std::pair<char, char>> AlignBackwards(std::string_view a, std::string_view b) {
    std::vector<std::pair<char, char>> pairs;
    pairs.reserve(a.size() + b.size());
    std::size_t i = a.size(), j = b.size();
    if (i > 0 && j > 0) {
        const BitColumns table(a);
        ColumnStore columns(table, b);
        int here = table.Cost(columns.Column(j, j - 1), j, i);     // cost[i][j]
        int left = table.Cost(columns.Column(j - 1, j), j - 1, i); // cost[i][j−1]
        while (i > 0 && j > 0) {
            const int leftUp = left - table.Step(columns.Column(j - 1, j), i);
            const bool same = a[i - 1] == b[j - 1];
            if (here == leftUp + (same ? 0 : 1)) {
                pairs.emplace_back(a[i - 1], b[j - 1]);
                here = leftUp;
                --i, --j;
                if (j > 0) left = table.Cost(columns.Column(j - 1, j), j - 1, i);
            } else if (table.Step(columns.Column(j, j - 1), i) == 1) {
                pairs.emplace_back(a[i - 1], '\0');
                here -= 1;
                left = leftUp;
                --i;
            } else {
                pairs.emplace_back('\0', b[j - 1]);
                here = left;
                --j;
                if (j > 0) left = table.Cost(columns.Column(j - 1, j), j - 1, i);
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
    const std::string a = Normalised(sentText), b = Normalised(copiedText);
    const std::string_view aligned =
        std::string_view(b).substr(0, std::min(b.size(), AlignedCopyLength(a.size())));

    CopyScore score;
    score.pairs = AlignBackwards(a, aligned);
    std::reverse(score.pairs.begin(), score.pairs.end());
    for (std::size_t j = aligned.size(); j < b.size(); ++j)
        score.pairs.emplace_back('\0', b[j]);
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
        } else if (copied) {
            ++score.wrong;
            ++score.confusions[{sent, copied}];
        } else {
            ++score.missed;
        }
    }
    return score;
}

} // namespace curso
