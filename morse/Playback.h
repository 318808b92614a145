// SPDX-License-Identifier: MIT
// Sounding Morse through a tone generator by blocking waits: start the looped tone, wait
// the element's length, stop it, wait the gap. The sound button plays a whole Morse string
// this way and lets pending events run once before each character, which is how a second
// press of the button stops it.
#pragma once

#include "morse/TimedTone.h"

#include <cstdint>
#include <functional>
#include <string>

namespace morse {

// A negative element length counts as 0: waits cannot run backwards.
std::uint32_t ElementLength(std::int32_t U);

// Sounds or waits out one character of a Morse string at element length U (ms): "." is U of
// tone, "_" 3U, each followed by U of silence; " " is 3U of silence; anything else U.
void PlayMorseChar(char Ch, std::int32_t U, const TimedTone& out);

// The sound button's playback, owned by the main window.
class TMorsePlayback {
public:
    // True while a playback runs; clearing it stops the playback before its next character.
    bool MorsePlaying = false;

    // The sound button's click: starts playing the Morse string M at element length U, or
    // stops the running playback. PumpMessages runs every pending event before each
    // character (a second click among them).
    void SomClick(std::int32_t U, const std::string& M, const std::function<void()>& PumpMessages,
                  const TimedTone& out);
};

} // namespace morse
