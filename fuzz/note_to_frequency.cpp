// SPDX-License-Identifier: MIT
// Arbitrary note texts and octaves.
#include "tonegen/NoteParser.h"

#include <cstring>

using namespace tonegen;

// Takes the octave, 0 to 9, from the first byte and the note from the rest, and traps unless the
// frequency is 0 or within 20 to 20000.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    std::int32_t octave = data[0] % 10;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::int32_t f = NoteToFrequency(text, octave);
    if (f != 0 && (f < 20 || f > 20000)) __builtin_trap();
    if (octave < 0 || octave > 9) __builtin_trap();
    return 0;
}
