// SPDX-License-Identifier: MIT
// Any text a learner brings, made into the characters the course keys.
//
// The text is UTF-8, or Latin-1 when it is not valid UTF-8. Letters are taken in either
// case, and accented letters and ç as their base letters (Ç is keyed as C, Ã as A), as a
// Portuguese text is read aloud in Morse. Every run of spaces, tabs and line breaks is one
// word gap. A prosign written <AR>, <SK>, <BT> or <KN> is keyed as one character, its
// letters run together. Any other character with no code is left out, and named.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace curso {

struct KeyedText {
    std::string keys;                 // characters with a code, single spaces between words
    std::vector<std::string> skipped; // each character left out, once, as Displayable shows it
};

KeyedText KeyText(std::string_view text);

// The Morse code of a character of KeyedText::keys ("._" for A, "._._." for <AR>), or an
// empty view when it has none.
std::string_view KeyCode(char key);

// A piece of the user's text as a message may show it: control characters and bytes that
// are not text appear as \xHH (ESC as \x1B), never raw.
std::string Displayable(std::string_view text);

} // namespace curso
