// SPDX-License-Identifier: MIT
#include "curso/Score.h"

#include <algorithm>
#include <cctype>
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

} // namespace

CopyScore ScoreCopy(std::string_view sentText, std::string_view copiedText) {
    const std::string a = Normalised(sentText), b = Normalised(copiedText);
    const std::size_t n = a.size(), m = b.size();
    // cost[i][j]: fewest edits turning a[0..i) into b[0..j).
    std::vector<std::vector<int>> cost(n + 1, std::vector<int>(m + 1));
    for (std::size_t i = 0; i <= n; ++i)
        cost[i][0] = static_cast<int>(i);
    for (std::size_t j = 0; j <= m; ++j)
        cost[0][j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j)
            cost[i][j] = std::min({cost[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1),
                                   cost[i - 1][j] + 1, cost[i][j - 1] + 1});

    CopyScore score;
    std::size_t i = n, j = m;
    while (i > 0 || j > 0) {
        // Walking back, a pair (right or wrong) is preferred to a miss, a miss to an extra.
        if (i > 0 && j > 0 && cost[i][j] == cost[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)) {
            score.pairs.emplace_back(a[i - 1], b[j - 1]);
            --i, --j;
        } else if (i > 0 && cost[i][j] == cost[i - 1][j] + 1) {
            score.pairs.emplace_back(a[i - 1], '\0');
            --i;
        } else {
            score.pairs.emplace_back('\0', b[j - 1]);
            --j;
        }
    }
    std::reverse(score.pairs.begin(), score.pairs.end());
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
        } else {
            ++score.missed;
        }
    }
    return score;
}

} // namespace curso
