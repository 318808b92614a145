// SPDX-License-Identifier: MIT
// What a copying round sends: random five-character groups of the lesson's characters, or
// words or call signs drawn from a list.
#pragma once

#include "curso/Timing.h"

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace curso {

inline constexpr std::size_t GroupLength = 5;

std::string RandomGroup(std::string_view characters, std::mt19937& random);

// Items one after another, separated by a space, until the text takes `seconds` at
// `timing` (at least one item). `next` gives each item.
template <typename Next> std::string RoundText(double seconds, const Timing& timing, Next next) {
    std::string text;
    double length = 0;
    do {
        const std::string item = next();
        if (!text.empty()) {
            text += ' ';
            length += timing.wordGap;
        }
        text += item;
        for (const Element& e : Rhythm(item, timing))
            length += e.tone + e.gapAfter;
    } while (length < seconds);
    return text;
}

// The entries of a list file's text: one per line, trimmed, upper-cased; blank lines,
// lines starting with '#' and entries with a character Morse has no code for are left out.
std::vector<std::string> ListEntries(std::string_view text);

} // namespace curso
