// SPDX-License-Identifier: MIT
// Note names to frequencies on the equal-tempered scale, A4 = 440 Hz.
//
// Accepted forms (blanks around ignored, letters in either case): "N60" (note number
// 0..121), "O3C" (octave digit, letter, accidental), "<<A" / ">C#" (move the current
// octave, then the note) and "F#" (the current octave). Octaves begin at A; "+" or "#" is
// sharp, "-" flat.
#pragma once

#include <cstdint>
#include <string>

namespace tonegen {

// The frequency in whole hertz, or 0 when the text is rejected or the frequency lies outside
// 20..20000. On acceptance the octave is written back, also when the frequency is then out
// of range.
std::int32_t NoteToFrequency(const std::string& text, std::int32_t& octave);

} // namespace tonegen
