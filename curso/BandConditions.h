// SPDX-License-Identifier: MIT
// Copying as on the air: the learner's signal through a receiver's noise, with fading,
// other stations near its pitch (QRM) and static crashes (QRN).
//
// The learner's signal is the export's own (RenderMorse): every tone starts and stops on
// the same frame as in a clean file, only its strength changes with the fading. All the
// rest is what a receiver tuned to it hears through its CW filter: noise band-limited
// around the tone, the other stations and the crashes, all through that filter. The noise
// level is given as the tone's strength over the noise measured in a 500 Hz band centred
// on the tone, the way a CW receiver's filter hears it.
//
// A seed makes the same conditions again (tests, a learner's repeated export).
#pragma once

#include "curso/Export.h"
#include "curso/Timing.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace curso {

inline constexpr double NoiseBandwidth = 500; // Hz: the band the noise level is measured in
inline constexpr int MinNoiseDb = 0;
inline constexpr int MaxNoiseDb = 30;
inline constexpr int MaxInterferers = 6;
// Each fade goes this deep (the strongest over the weakest moment) and lasts one cycle at
// a rate drawn anew for each fade, as HF fading does.
inline constexpr double MinFadeDb = 10;
inline constexpr double MaxFadeDb = 20;
inline constexpr double MinFadeHz = 0.1;
inline constexpr double MaxFadeHz = 1.0;
// A varied pitch lies within this many Hz of the chosen one.
inline constexpr int PitchVariation = 60;

struct BandConditions {
    std::optional<int> noiseDb; // the tone over the noise in a 500 Hz band; none: no noise
    bool fading = false;
    int interferers = 0; // other stations (QRM)
    bool staticCrashes = false;
    bool variedPitch = false;

    bool Any() const {
        return noiseDb || fading || interferers > 0 || staticCrashes || variedPitch;
    }
    bool operator==(const BandConditions&) const = default;
};

// The pitch a round is sent at: `frequency` itself, or with a varied pitch one drawn by
// `seed` within PitchVariation of it (and within MinFrequency..MaxFrequency).
int RoundPitch(int frequency, const BandConditions& conditions, std::uint64_t seed);

// The learner's tone's amplitude (of full scale) under `conditions`: the clean export's
// when the tone is alone, less when noise, stations or crashes need room beside it.
double SignalAmplitude(const BandConditions& conditions);

// Hands the samples of `keys` at `timing`, sent at `pitch` Hz (see RoundPitch), under
// `conditions`, to `sink` in blocks, as RenderMorse does and with its frame count
// (ExportFrames). Returns false when the sink stopped it.
bool RenderOnAir(std::string_view keys, const Timing& timing, int pitch, std::uint32_t rate,
                 const BandConditions& conditions, std::uint64_t seed, const SampleSink& sink);

} // namespace curso
