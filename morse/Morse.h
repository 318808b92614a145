// SPDX-License-Identifier: MIT
// The Morse code: the table of 48 characters and translation in both directions.
//
// A Morse string holds "." (dot), "_" (dash) and " ": one space separates the codes of two
// characters, and every space of the plain text adds one more, so two words are two spaces
// apart. Texts are 8-bit byte strings; only a to z are upper-cased.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace morse {

struct tcm {
    char Letter;
    std::string_view Code;
};

// Letters A-Z at 0-25, digits 0-9 at 26-35, punctuation at 36-47. The order matters: the
// training window offers the first 26, 36 or all 48 entries.
extern const std::array<tcm, 48> MorseTable;

// The table's two indexes, built once. The code of a character (a to z as A to Z), or an
// empty view when the table has none; the character whose code is `Code`, or nothing.
std::string_view CodeOf(char Letter);
std::optional<char> CharacterOf(std::string_view Code);

std::string TextToMorse(const std::string& Text);
std::string MorseToText(const std::string& Morse);

} // namespace morse
