// SPDX-License-Identifier: MIT
// Morse as sound for a file, for practice away from the computer: mono samples, each tone
// with the program's own ramps, each tone and gap placed to the frame, made a block at a
// time so that a text of any length needs no more memory than a short one.
#pragma once

#include "curso/Timing.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace curso {

inline constexpr std::uint32_t DefaultExportRate = 48000;
inline constexpr double ExportMargin = 0.25; // s of silence before the first tone and after
inline constexpr int MinFrequency = 200;
inline constexpr int MaxFrequency = 2000;
inline constexpr std::size_t ExportBlockFrames = 8192; // the most a sink is handed at once

// Takes a block of samples in -1..1; false stops the rendering.
using SampleSink = std::function<bool(const float* samples, std::size_t frames)>;

// How many frames the keys of `keys` (see KeyText) make at `timing`, margins included.
std::int64_t ExportFrames(std::string_view keys, const Timing& timing, std::uint32_t rate);

// Hands the samples of `keys` at `timing` and `frequency` Hz to `sink`, in order, in blocks.
// A tone lasts, at half amplitude, from its start to its stop; both are the element's
// exact times rounded to a frame, so no error adds up over a long text. Returns false when
// the sink stopped it.
bool RenderMorse(std::string_view keys, const Timing& timing, int frequency, std::uint32_t rate,
                 const SampleSink& sink);

// `keys` cut into pieces of about `seconds` each, as an audiobook is cut into files: a
// piece ends at the first word gap after `seconds` of sound (at a gap between characters
// when no word ends within a tenth more), so no character is cut. Each piece has the
// margins of its own. Zero seconds: the whole text in one piece.
std::vector<std::string_view> SplitKeys(std::string_view keys, const Timing& timing,
                                        double seconds);

} // namespace curso
