// SPDX-License-Identifier: MIT
// Sounding Morse through a tone generator by blocking waits: start the looped tone, wait
// the element's length, stop it, wait the gap. The sound button plays a whole Morse string
// this way and lets pending events run once before each character, which is how a second
// press of the button stops it.
#pragma once

#include "platform/Clock.h"
#include "tonegen/ToneGen.h"

#include <cstdint>
#include <functional>
#include <string>

// True while a playback started by the sound button runs; clearing it stops the playback
// before its next character.
extern bool MorsePlaying;

struct MorseOutput {
    TToneGen& ToneGen; // played with Loop set: Play starts the tone, Stop ends it
    platform::IClock& Clock;
};

// A negative element length counts as 0: waits cannot run backwards.
std::uint32_t ElementLength(std::int32_t U);

// Sounds or waits out one character of a Morse string at element length U (ms): "." is U of
// tone, "_" 3U, each followed by U of silence; " " is 3U of silence; anything else U.
void PlayMorseChar(char Ch, std::int32_t U, const MorseOutput& out);

// What the sound button needs from its window.
struct SomContext {
    std::function<std::int32_t()> ReadElementLength;
    std::function<std::string()> ReadMorse;
    std::function<void()> PumpMessages; // runs every pending event, then returns
    MorseOutput Output;
};

// The sound button's click: starts playing the Morse field, or stops the running playback.
void SomClick(const SomContext& context);
