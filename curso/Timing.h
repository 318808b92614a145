// SPDX-License-Identifier: MIT
// Morse timing in words per minute, measured on the standard word PARIS (50 units), with
// Farnsworth spacing for an effective speed below the character speed.
//
// At a character speed of C words per minute a dot lasts 1.2/C s, a dash three dots, and
// the silence between the elements of a character one dot. Between characters and words
// the standard gaps are 3 and 7 dots. An effective speed S below C keeps the characters at
// C and spreads the extra time over the gaps between characters and words, as the ARRL
// does: ta = (60·C − 37.2·S)/(C·S) s in all, 3/19 of it between two characters and 7/19
// between two words. Learners hear each character's sound as it will stay, and have time
// to recognise it.
#pragma once

#include <string_view>
#include <vector>

namespace curso {

inline constexpr int MinWordsPerMinute = 5;
inline constexpr int MaxWordsPerMinute = 60;

struct Timing {
    double dot;     // s: one element unit at the character speed
    double charGap; // s: silence between two characters of a word
    double wordGap; // s: silence between two words
};

// The timing at character speed C and effective speed S (words per minute); an S at or
// above C gives the standard gaps.
Timing TimingFor(int C, int S);

// One element as it sounds: its tone, then the silence after it (none after the last).
struct Element {
    double tone;
    double gapAfter;
};

// A text's elements. Letters are taken in either case; a run of spaces is one word gap;
// a character with no Morse code is left out.
std::vector<Element> Rhythm(std::string_view text, const Timing& timing);

// The part of a text whose every element is among its first `elements` (the characters a
// stopped playback sounded whole), spaces between them kept.
std::string_view SoundedPart(std::string_view text, std::size_t elements);

} // namespace curso
