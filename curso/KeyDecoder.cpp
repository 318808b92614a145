// SPDX-License-Identifier: MIT
#include "curso/KeyDecoder.h"

#include "morse/Morse.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace curso {

namespace {

constexpr double ClearStep = 1.8; // a dash is at least this much longer than a dot
constexpr std::size_t Around = 4; // marks either side that a mark is weighed against

// The length parting dots from dashes among the marks around `index`, or 0 when they
// are all of one kind.
double PartingAround(const std::vector<Press>& presses, std::size_t index) {
    const std::size_t from = index > Around ? index - Around : 0;
    const std::size_t to = std::min(presses.size(), index + Around + 1);
    std::vector<double> lengths;
    for (std::size_t i = from; i < to; ++i)
        lengths.push_back(presses[i].up - presses[i].down);
    std::sort(lengths.begin(), lengths.end());
    double widest = 0, parting = 0;
    for (std::size_t i = 1; i < lengths.size(); ++i) {
        if (lengths[i - 1] <= 0) continue;
        const double step = lengths[i] / lengths[i - 1];
        if (step > widest) {
            widest = step;
            parting = std::sqrt(lengths[i] * lengths[i - 1]);
        }
    }
    return widest >= ClearStep ? parting : 0;
}

double Mean(const std::vector<double>& values) {
    return values.empty() ? 0
                          : std::accumulate(values.begin(), values.end(), 0.0) /
                                static_cast<double>(values.size());
}

char CharacterOf(const std::string& code) {
    for (const morse::tcm& entry : morse::MorseTable)
        if (entry.Code == code) return entry.Letter;
    return '?';
}

} // namespace

KeyReading ReadKeying(const std::vector<Press>& presses, double firstDot) {
    KeyReading reading;
    std::vector<double> units; // each element's dot length, as keyed
    double dot = firstDot;
    double lastUnit = firstDot;
    for (std::size_t i = 0; i < presses.size(); ++i) {
        const double length = presses[i].up - presses[i].down;
        const double parting = PartingAround(presses, i);
        const bool dash = length >= (parting > 0 ? parting : 2 * dot);
        reading.elements.push_back({dash, length});
        const double unit = dash ? length / 3 : length;
        units.push_back(unit);
        dot = (lastUnit + unit) / 2;
        lastUnit = unit;
    }

    std::vector<double> dots, dashes;
    std::string code;
    for (std::size_t i = 0; i < presses.size(); ++i) {
        const KeyedElement& element = reading.elements[i];
        (element.dash ? dashes : dots).push_back(element.length);
        code.push_back(element.dash ? '_' : '.');
        if (i + 1 == presses.size()) break;
        const double pause = presses[i + 1].down - presses[i].up;
        const double local = (units[i] + units[i + 1]) / 2;
        if (pause < 2 * local) {
            reading.elementGaps.push_back(pause);
            continue;
        }
        reading.text.push_back(CharacterOf(code));
        code.clear();
        if (pause < 5 * local) {
            reading.charGaps.push_back(pause);
        } else {
            reading.wordGaps.push_back(pause);
            reading.text.push_back(' ');
        }
    }
    if (!code.empty()) reading.text.push_back(CharacterOf(code));
    reading.dot = dots.empty() ? Mean(dashes) / 3 : Mean(dots);
    reading.dash = dashes.empty() ? 3 * reading.dot : Mean(dashes);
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
