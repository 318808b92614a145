// SPDX-License-Identifier: MIT
// Arbitrary bytes through both translations: the Morse alphabet, the size bounds, and the
// round trip (text to Morse and back gives the text upper-cased, only table letters and
// spaces kept, less one leading and one trailing space).
#include "morse/Morse.h"

#include <cstdlib>
#include <string>

using namespace morse;

namespace {
bool IsTableLetter(char c) {
    for (const tcm& entry : MorseTable)
        if (entry.Letter == c) return true;
    return false;
}

void Require(bool condition) {
    if (!condition) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    const std::string morse = TextToMorse(text);
    for (char c : morse)
        Require(c == '.' || c == '_' || c == ' ');
    Require(morse.size() <= 8 * text.size()); // the longest code is seven, plus its separator

    std::string expected;
    for (char c : text) {
        const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        if (upper == ' ' || IsTableLetter(upper)) expected += upper;
    }
    if (!expected.empty() && expected.front() == ' ') expected.erase(0, 1);
    if (!expected.empty() && expected.back() == ' ') expected.pop_back();
    Require(MorseToText(morse) == expected);

    // Any bytes as a Morse field: only letters and spaces come out, never more than went in.
    const std::string back = MorseToText(text);
    for (char c : back)
        Require(c == ' ' || IsTableLetter(c));
    Require(back.size() <= text.size());
    return 0;
}
