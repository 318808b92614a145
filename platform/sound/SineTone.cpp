// SPDX-License-Identifier: MIT
#include "platform/sound/SineTone.h"

#include <cmath>
#include <numbers>

namespace platform {

// Fills one second of interleaved stereo frames with a sine, the same sample on both channels.
std::shared_ptr<const Tone> LoopedSine(int frequency, std::uint32_t rate, float amplitude) {
    auto tone = std::make_shared<Tone>();
    tone->format = {rate, 1, 16, 0};
    tone->frames.resize(std::size_t{rate} * 2);
    for (std::uint32_t i = 0; i < rate; ++i) {
        // Computed in double from the left, so frequency times i cannot overflow an integer.
        const double phase = 2 * std::numbers::pi * frequency * i / rate;
        tone->frames[std::size_t{i} * 2] = tone->frames[std::size_t{i} * 2 + 1] =
            amplitude * static_cast<float>(std::sin(phase));
    }
    return tone;
}

} // namespace platform
