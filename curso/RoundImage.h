// SPDX-License-Identifier: MIT
// A copying round under band conditions as one WAV image in memory, for the sound service
// to play whole: the noise, fading and other stations need every sample made, not tones
// started and stopped.
#pragma once

#include "curso/BandConditions.h"
#include "curso/Pileup.h"
#include "curso/Timing.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace curso {

// An image's samples, decoded for playing, are kept in memory whole: longer rounds are made
// at a lower rate so that none holds more frames than this (five minutes at 48 kHz). A rate
// of 8 kHz still carries the highest pitch and the stations beside it.
inline constexpr std::int64_t MostRoundFrames = 5 * 60 * 48000;

struct RoundImage {
    std::vector<std::uint8_t> bytes; // a 16-bit mono RIFF/WAVE image
    std::uint32_t rate = 0;
    int pitch = 0;      // the round's pitch (varied or not)
    double lead = 0;    // s of silence before the first tone
    double seconds = 0; // the image's length
};

// `text` (a round's text, as Rhythm reads it) at `timing` and `frequency` under
// `conditions`, from `seed`.
RoundImage MakeRoundImage(std::string_view text, const Timing& timing, int frequency,
                          const BandConditions& conditions, std::uint64_t seed);

// One call of a pile-up's `callers` (see RenderPileupCall), with `pause` seconds after the
// last for the answer; `lead` is 0 and `pitch` the receiver's `frequency`.
RoundImage MakePileupCallImage(const std::vector<PileupCaller>& callers, int frequency,
                               std::optional<int> noiseDb, double pause, std::uint64_t seed);

} // namespace curso
