// SPDX-License-Identifier: MIT
#include "tonegen/Random.h"

#include "platform/Clock.h"

namespace tonegen {

// Keeps one 32-bit state, stepped by each draw and replaced by a reseed.
std::uint32_t RandomSeed = 0;

std::uint32_t RandomBelow(std::uint32_t n) {
    RandomSeed = RandomSeed * 134775813u + 1u;
    // The high half of the 64-bit product is the seed's fraction of n, so the result stays below
    // n.
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(RandomSeed) * n) >> 32);
}

void ReseedRandom(platform::IClock& clock) {
    if (auto counter = clock.PerformanceCounter())
        RandomSeed = static_cast<std::uint32_t>(*counter);
    else
        RandomSeed = clock.TickCount();
}

} // namespace tonegen
