// SPDX-License-Identifier: MIT
// A tone made in memory rather than decoded from an image: for the mixer to sound where a
// program writes its sound itself (a file, a round's whole image), so that those tones
// start and stop with the same ramps and to the same frame as the ones the service plays.
#pragma once

#include "platform/sound/ToneMixer.h"

#include <cstdint>
#include <memory>

namespace platform {

// One second of a sine at `frequency` Hz and `amplitude` (of full scale), on both
// channels. A whole number of hertz fills the second with whole cycles, so the tone loops
// with no seam.
std::shared_ptr<const Tone> LoopedSine(int frequency, std::uint32_t rate, float amplitude);

} // namespace platform
