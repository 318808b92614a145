// SPDX-License-Identifier: MIT
#include "curso/KeyDecoder.h"

#include "morse/Morse.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace curso {

namespace {

// Two groups are told apart when their centres are at least this far apart (a ratio):
// a dash from a dot, a pause between characters from one inside a character. One group
// keyed with ±25 % jitter never splits this far.
constexpr double ClearStep = 1.7;
constexpr std::size_t MarksAround = 5; // marks either side that a mark is weighed against
constexpr std::size_t UnitsAround = 3; // elements either side that give a pause's dot
// A break inside a mark shorter than this share of the sender's dot is the contact
// bouncing, not a silence he keys: his silences inside a character are near a whole dot
// (three quarters at ±25 % jitter), while a bounce too long for the contact filter (15 ms)
// is a quarter of a dot at 20 wpm. At 60 wpm this is 6 ms, which the filter takes anyway.
constexpr double BounceShare = 0.3;

double Mean(const std::vector<double>& values) {
    return values.empty() ? 0
                          : std::accumulate(values.begin(), values.end(), 0.0) /
                                static_cast<double>(values.size());
}

// Sorted values split into runs, each by its first index and its mean.
struct Groups {
    std::vector<std::size_t> starts; // ascending; starts[0] == 0
    std::vector<double> centres;
    double spread = 0; // the sum of squared distances to the centres
};

// The split of sorted values into `count` runs with the least spread (exact: every split
// is tried, which is quick for the few hundred pauses of a round).
Groups BestSplit(const std::vector<double>& sorted, std::size_t count) {
    const std::size_t n = sorted.size();
    std::vector<double> sum(n + 1, 0), squares(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        sum[i + 1] = sum[i] + sorted[i];
        squares[i + 1] = squares[i] + sorted[i] * sorted[i];
    }
    const auto cost = [&](std::size_t from, std::size_t to) { // [from, to)
        const double s = sum[to] - sum[from];
        return squares[to] - squares[from] - s * s / static_cast<double>(to - from);
    };
    const auto centre = [&](std::size_t from, std::size_t to) {
        return (sum[to] - sum[from]) / static_cast<double>(to - from);
    };
    Groups best;
    best.spread = -1;
    if (count == 1 || n < count) return {{0}, {centre(0, n)}, cost(0, n)};
    if (count == 2) {
        for (std::size_t i = 1; i < n; ++i) {
            const double spread = cost(0, i) + cost(i, n);
            if (best.spread < 0 || spread < best.spread)
                best = {{0, i}, {centre(0, i), centre(i, n)}, spread};
        }
        return best;
    }
    for (std::size_t i = 1; i + 1 < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            const double spread = cost(0, i) + cost(i, j) + cost(j, n);
            if (best.spread < 0 || spread < best.spread)
                best = {{0, i, j}, {centre(0, i), centre(i, j), centre(j, n)}, spread};
        }
    return best;
}

// The most groups (up to `most`) that the logarithms in `sorted` clearly fall into.
Groups ClearGroups(const std::vector<double>& sorted, std::size_t most) {
    for (std::size_t count = std::min(most, sorted.size()); count > 1; --count) {
        const Groups groups = BestSplit(sorted, count);
        bool clear = true;
        for (std::size_t g = 1; g < count; ++g)
            clear = clear && groups.centres[g] - groups.centres[g - 1] >= std::log(ClearStep);
        if (clear) return groups;
    }
    return BestSplit(sorted, 1);
}

// The length parting dots from dashes among the marks around `index`, or 0 when they
// are all of one kind.
double PartingAround(const std::vector<double>& logLengths, std::size_t index) {
    const std::size_t from = index > MarksAround ? index - MarksAround : 0;
    const std::size_t to = std::min(logLengths.size(), index + MarksAround + 1);
    std::vector<double> around(logLengths.begin() + static_cast<std::ptrdiff_t>(from),
                               logLengths.begin() + static_cast<std::ptrdiff_t>(to));
    std::sort(around.begin(), around.end());
    const Groups groups = ClearGroups(around, 2);
    if (groups.centres.size() < 2) return 0;
    return std::exp((groups.centres[0] + groups.centres[1]) / 2);
}

enum class Pause { Element, Character, Word };

// What each pause is, from its length in the sender's dots near it: the pauses fall into
// up to three groups, each the sender's own scale for one kind. The lowest group parts
// elements when it is near a dot; a group alone, or a lowest group far over a dot, goes by
// the standard's middle ways (2 and 5 dots).
std::vector<Pause> KindsOf(const std::vector<double>& dotsLong) {
    std::vector<double> sorted;
    for (const double d : dotsLong)
        sorted.push_back(std::log(std::max(d, 1e-3)));
    std::sort(sorted.begin(), sorted.end());
    const Groups groups = ClearGroups(sorted, 3);
    std::vector<Pause> kinds(groups.centres.size());
    const auto byStandard = [](double logDots) {
        return logDots < std::log(2.0)   ? Pause::Element
               : logDots < std::log(5.0) ? Pause::Character
                                         : Pause::Word;
    };
    if (kinds.size() == 1) {
        kinds[0] = byStandard(groups.centres[0]);
    } else if (kinds.size() == 2) {
        kinds[0] = byStandard(groups.centres[0]);
        if (kinds[0] == Pause::Word) kinds[0] = Pause::Character;
        kinds[1] = kinds[0] == Pause::Element ? Pause::Character : Pause::Word;
    } else {
        kinds = {Pause::Element, Pause::Character, Pause::Word};
    }
    // Each pause takes the kind of the group nearest it: the bounds lie midway (as ratios)
    // between the groups' centres.
    std::vector<Pause> result;
    for (const double d : dotsLong) {
        const double value = std::log(std::max(d, 1e-3));
        std::size_t g = 0;
        while (g + 1 < groups.centres.size() &&
               value >= (groups.centres[g] + groups.centres[g + 1]) / 2)
            ++g;
        result.push_back(kinds[g]);
    }
    return result;
}

// The presses with every break shorter than `shortest` closed.
std::vector<Press> Joined(const std::vector<Press>& presses, double shortest) {
    std::vector<Press> joined;
    for (const Press& p : presses) {
        if (!joined.empty() && p.down - joined.back().up < shortest)
            joined.back().up = std::max(joined.back().up, p.up);
        else
            joined.push_back(p);
    }
    return joined;
}

KeyReading ReadMarks(const std::vector<Press>& presses, double firstDot) {
    KeyReading reading;
    const std::size_t n = presses.size();
    std::vector<double> logLengths;
    for (const Press& p : presses)
        logLengths.push_back(std::log(std::max(p.up - p.down, 1e-4)));

    // Marks: a dash stands clearly apart from the dots keyed around it; among marks of one
    // kind, the dot and dash lengths learnt so far part them.
    double dot = firstDot, dash = 3 * firstDot;
    std::vector<double> dots, dashes;
    for (std::size_t i = 0; i < n; ++i) {
        const double length = presses[i].up - presses[i].down;
        const double parting = PartingAround(logLengths, i);
        const bool isDash = length >= (parting > 0 ? parting : std::sqrt(dot * dash));
        reading.elements.push_back({isDash, length});
        // The scale follows the last two elements of each kind, so a sender who speeds
        // up or slows down is followed; a mark of one kind moves the other in step.
        if (isDash) {
            const double ratio = dash / dot;
            dash = dashes.empty() ? length : (dash + length) / 2;
            if (dots.empty()) dot = dash / ratio;
            dashes.push_back(length);
        } else {
            const double ratio = dash / dot;
            dot = dots.empty() ? length : (dot + length) / 2;
            if (dashes.empty()) dash = dot * ratio;
            dots.push_back(length);
        }
    }
    reading.dot = dots.empty() ? Mean(dashes) / 3 : Mean(dots);
    reading.dash = dashes.empty() ? 3 * reading.dot : Mean(dashes);

    // Each element's dot as keyed (a dash counts by the sender's own ratio), and each pause
    // in the dots of the elements near it.
    const double ratio = dots.empty() || dashes.empty() ? 3 : reading.dash / reading.dot;
    std::vector<double> units;
    for (const KeyedElement& e : reading.elements)
        units.push_back(e.dash ? e.length / ratio : e.length);
    std::vector<double> pauses, dotsLong;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const std::size_t from = i >= UnitsAround ? i + 1 - UnitsAround : 0;
        const std::size_t to = std::min(n, i + 1 + UnitsAround);
        double local = 0;
        for (std::size_t k = from; k < to; ++k)
            local += units[k];
        local /= static_cast<double>(to - from);
        pauses.push_back(presses[i + 1].down - presses[i].up);
        dotsLong.push_back(pauses.back() / local);
    }
    const std::vector<Pause> kinds = KindsOf(dotsLong);

    std::string code;
    for (std::size_t i = 0; i < n; ++i) {
        code.push_back(reading.elements[i].dash ? '_' : '.');
        if (i + 1 == n) break;
        if (kinds[i] == Pause::Element) {
            reading.elementGaps.push_back(pauses[i]);
            continue;
        }
        reading.text.push_back(morse::CharacterOf(code).value_or('?'));
        code.clear();
        if (kinds[i] == Pause::Character) {
            reading.charGaps.push_back(pauses[i]);
        } else {
            reading.wordGaps.push_back(pauses[i]);
            reading.text.push_back(' ');
        }
    }
    if (!code.empty()) reading.text.push_back(morse::CharacterOf(code).value_or('?'));
    return reading;
}

} // namespace

KeyReading ReadKeying(const std::vector<Press>& presses, double firstDot) {
    const std::vector<Press> marks = Debounced(presses);
    KeyReading reading = ReadMarks(marks, firstDot);
    // Once the sender's dot is known, breaks far shorter than it were bounce: read again
    // with them closed.
    const std::vector<Press> joined = Joined(marks, BounceShare * reading.dot);
    if (joined.size() != marks.size()) reading = ReadMarks(joined, firstDot);
    return reading;
}

SendingScore ScoreSending(const KeyReading& reading) {
    SendingScore score;
    if (reading.dot <= 0) return score;
    const double dot = reading.dot;
    score.wordsPerMinute = 1.2 / dot;
    score.dashToDot = reading.dash / dot;
    score.elementGap = Mean(reading.elementGaps) / dot;
    score.charGap = Mean(reading.charGaps) / dot;
    score.wordGap = Mean(reading.wordGaps) / dot;
    return score;
}

} // namespace curso
