// SPDX-License-Identifier: MIT
// The program's one pseudo-random generator: a linear congruential generator over one
// process-wide 32-bit state. The noise waveform and the training window's shuffle share it.
#pragma once

#include "platform/Clock.h"

#include <cstdint>

namespace tonegen {

extern std::uint32_t RandomSeed;

// Advances RandomSeed one step and returns a whole number from 0 to n - 1 (n of at least 1).
std::uint32_t RandomBelow(std::uint32_t n);

// Sets RandomSeed from the high-resolution counter, or from the tick count without one.
void ReseedRandom(platform::IClock& clock);

} // namespace tonegen
