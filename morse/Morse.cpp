// SPDX-License-Identifier: MIT
#include "morse/Morse.h"

#include "platform/Ascii.h"

#include <unordered_map>

namespace morse {

// Translates between text and Morse using one table and two indexes derived from it. CodeOf and
// CharacterOf look up single entries, and TextToMorse and MorseToText build whole strings on them.
// The spacing written by the first is what the second parses, so the two must change together.
const std::array<tcm, 48> MorseTable = {{
    {'A', "._"},      {'B', "_..."},   {'C', "_._."},    {'D', "_.."},    {'E', "."},
    {'F', ".._."},    {'G', "__."},    {'H', "...."},    {'I', ".."},     {'J', ".___"},
    {'K', "_._"},     {'L', "._.."},   {'M', "__"},      {'N', "_."},     {'O', "___"},
    {'P', ".__."},    {'Q', "__._"},   {'R', "._."},     {'S', "..."},    {'T', "_"},
    {'U', ".._"},     {'V', "..._"},   {'W', ".__"},     {'X', "_.._"},   {'Y', "_.__"},
    {'Z', "__.."},    {'0', "_____"},  {'1', ".____"},   {'2', "..___"},  {'3', "...__"},
    {'4', "...._"},   {'5', "....."},  {'6', "_...."},   {'7', "__..."},  {'8', "___.."},
    {'9', "____."},   {'.', "._._._"}, {',', "__..__"},  {'?', "..__.."}, {'=', "_..._"},
    {'-', "_...._"},  {'(', "_.__._"}, {':', "___..."},  {';', "_._._."}, {'"', "._.._."},
    {'\'', ".____."}, {'/', "_.._."},  {'$', "..._.._"},
}};

namespace {

// Letters and codes are unique, so each lookup finds at most one entry; indexing them once
// keeps translation linear in the length of the text.
const std::array<std::optional<std::string_view>, 256>& CodeOfByte() {
    // Built on the first call and kept for the program's life; bytes outside the table stay
    // nullopt.
    static const auto index = [] {
        std::array<std::optional<std::string_view>, 256> codes{};
        for (const tcm& entry : MorseTable)
            codes[static_cast<unsigned char>(entry.Letter)] = entry.Code;
        return codes;
    }();
    return index;
}

// The keys are views of the table's string literals, which outlive the map, so no code is copied.
const std::unordered_map<std::string_view, char>& LetterOfCode() {
    static const auto index = [] {
        std::unordered_map<std::string_view, char> letters;
        for (const tcm& entry : MorseTable)
            letters.emplace(entry.Code, entry.Letter);
        return letters;
    }();
    return index;
}

} // namespace

std::string_view CodeOf(char Letter) {
    // The cast keeps bytes above 127 from becoming negative indexes where char is signed.
    return CodeOfByte()[static_cast<unsigned char>(platform::UpperCased(Letter))].value_or(
        std::string_view{});
}

std::optional<char> CharacterOf(std::string_view Code) {
    const auto& letters = LetterOfCode();
    if (const auto it = letters.find(Code); it != letters.end()) return it->second;
    return std::nullopt;
}

std::string TextToMorse(const std::string& Text) {
    std::string result;
    // Only an estimate: a seven-symbol code with its separator takes 8 bytes, and the string then
    // grows as needed.
    result.reserve(Text.size() * 5);
    for (char raw : Text) {
        const char c = platform::UpperCased(raw);
        if (const std::string_view code = CodeOf(c); !code.empty()) {
            result += code;
            result += ' ';
        }
        // A space adds to the separator already written, so "A B" becomes "._", two spaces,
        // "_...".
        if (c == ' ') result += ' ';
    }
    // Drops the last separator; if the text ended in a space, one space still remains after the
    // final code.
    if (!result.empty()) result.pop_back();
    return result;
}

std::string MorseToText(const std::string& Morse) {
    const std::string_view morse(Morse);
    std::string result;
    std::size_t start = 0;
    // Each round takes the token before the next space and moves past that space; a space
    // that directly follows it stands for one space of the text.
    do {
        std::size_t space = morse.find(' ', start);
        std::string_view token = morse.substr(
            start, space == std::string_view::npos ? std::string_view::npos : space - start);
        // An unknown token is dropped, and so is the empty one between two adjacent spaces, as no
        // code is empty.
        if (const std::optional<char> letter = CharacterOf(token)) result += *letter;
        if (space == std::string_view::npos) break;
        start = space + 1;
        // In "._  _..." the first round ends with start at 3, on the second space, and adds the
        // text's space; the next round finds an empty token and moves on to "_...". A single
        // leading or trailing space adds nothing.
        if (start < morse.size() && morse[start] == ' ') result += ' ';
    } while (start < morse.size());
    return result;
}

} // namespace morse
