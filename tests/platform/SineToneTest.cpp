// SPDX-License-Identifier: MIT
#include "platform/sound/SineTone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Looped, the tone goes on as one sine: the second's end runs into its start with the same
// step as everywhere else, and it rises through zero as often as its pitch says.
TEST(LoopedSine, HoldsWholeCyclesAtItsPitchAndAmplitudeOnBothChannels) {
    const struct {
        int frequency;
        std::uint32_t rate;
    } cases[] = {{700, 48000}, {613, 44100}, {1999, 8000}, {200, 22050}};
    for (const auto& [frequency, rate] : cases) {
        const auto tone = platform::LoopedSine(frequency, rate, 0.5f);
        ASSERT_EQ(tone->FrameCount(), rate);
        int rises = 0;
        float peak = 0;
        for (std::int64_t i = 0; i < tone->FrameCount(); ++i) {
            const float left = tone->frames[static_cast<std::size_t>(i) * 2];
            EXPECT_EQ(left, tone->frames[static_cast<std::size_t>(i) * 2 + 1]);
            const float next = tone->frames[static_cast<std::size_t>((i + 1) % rate) * 2];
            if (left < 0 && next >= 0) ++rises;
            peak = std::max(peak, std::abs(left));
        }
        EXPECT_EQ(rises, frequency) << frequency << " Hz at " << rate;
        EXPECT_LE(peak, 0.5f);
        EXPECT_NEAR(peak, 0.5f, 0.5 * (1 - std::cos(std::numbers::pi * frequency / rate)) + 1e-6);
        // Across the seam the step is the one of the sine's start.
        const float last = tone->frames[(std::size_t{rate} - 1) * 2];
        EXPECT_NEAR(last, -tone->frames[2], 1e-6) << frequency << " Hz at " << rate;
    }
}

} // namespace
