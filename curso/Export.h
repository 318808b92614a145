// SPDX-License-Identifier: MIT
// Morse as a sound file, for practice away from the computer: 16-bit mono PCM at 48 kHz,
// each tone with the program's own ramps, each tone and gap placed to the frame.
#pragma once

#include "curso/Timing.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace curso {

inline constexpr std::uint32_t ExportRate = 48000;
inline constexpr double ExportMargin = 0.25; // s of silence before the first tone and after
inline constexpr int MinFrequency = 200;
inline constexpr int MaxFrequency = 2000;

// The samples of `text` at `timing` and `frequency` Hz. A tone lasts, at half amplitude,
// from its start to its stop; both are the element's exact times rounded to a frame, so
// no error adds up over a long text.
std::vector<std::int16_t> RenderMorse(std::string_view text, const Timing& timing, int frequency);

// A WAV file of the samples: false when it could not be written, leaving any earlier
// file of that name whole.
bool WriteWave(const std::string& path, const std::vector<std::int16_t>& samples);

} // namespace curso
