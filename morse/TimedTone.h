// SPDX-License-Identifier: MIT
// What timed sound goes through: the one hand-off from a window to the Morse engine.
#pragma once

#include "platform/Clock.h"
#include "tonegen/ToneGen.h"

namespace morse {

struct TimedTone {
    tonegen::TToneGen& ToneGen; // played with Loop set: Play starts the tone, Stop ends it
    platform::IClock& Clock;
};

} // namespace morse
