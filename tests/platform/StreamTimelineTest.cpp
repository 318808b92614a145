// SPDX-License-Identifier: MIT
#include "platform/sound/StreamTimeline.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using platform::StreamTimeline;
using Time = StreamTimeline::Time;

constexpr std::uint32_t Rate = 96000;
const Time T0 = Time{} + 50s;

TEST(StreamTimeline, TheFirstReportAnchorsAndTheClockRunsAtTheRate) {
    StreamTimeline timeline(Rate);
    EXPECT_FALSE(timeline.Anchored());
    EXPECT_EQ(timeline.Observe(1000, T0, false, true), 0);
    EXPECT_TRUE(timeline.Anchored());
    EXPECT_EQ(timeline.FrameAt(T0), 1000);
    EXPECT_EQ(timeline.FrameAt(T0 + 250ms), 1000 + Rate / 4);
}

TEST(StreamTimeline, HowAReportIsHeeded) {
    const struct {
        const char* name;
        std::int64_t behind; // frames the server is ahead of the timeline
        bool ranDry, inRhythm;
        std::int64_t correction;
    } rows[] = {
        {"noise within the tolerance", 250, false, true, 0},
        {"noise within the tolerance, no rhythm", -250, false, false, 0},
        {"beyond it in a rhythm: the rhythm is kept", 400, false, true, 0},
        {"beyond it with no rhythm to keep: at once", 400, false, false, 400},
        {"the other way", -400, false, false, -400},
        {"a jump: the stream itself moved", 4800, false, true, 4800},
        {"the output ran dry", 100, true, true, 100},
    };
    for (const auto& row : rows) {
        StreamTimeline timeline(Rate);
        timeline.Observe(0, T0, false, false);
        const Time now = T0 + 1s;
        const std::int64_t correction =
            timeline.Observe(Rate + row.behind, now, row.ranDry, row.inRhythm);
        EXPECT_EQ(correction, row.correction) << row.name;
        EXPECT_EQ(timeline.FrameAt(now), Rate + row.correction) << row.name;
    }
}

TEST(StreamTimeline, ARhythmIsNeverBentAndTheNextOneFollowsTheServer) {
    // A server report running ahead by 150 ppm: through a one-minute rhythm the timeline
    // keeps its frames (every gap exact); the next playback starts on the server's word.
    StreamTimeline timeline(Rate);
    timeline.Observe(0, T0, false, false);
    const auto reported = [](Time t) {
        const double seconds = std::chrono::duration<double>(t - T0).count();
        return static_cast<std::int64_t>(seconds * Rate * (1 + 150e-6));
    };
    for (int tone = 1; tone <= 600; ++tone) {
        const Time now = T0 + tone * 100ms;
        ASSERT_EQ(timeline.Observe(reported(now), now, false, true), 0) << tone;
        ASSERT_EQ(timeline.FrameAt(now), tone * Rate / 10);
    }
    const Time next = T0 + 61s;
    EXPECT_EQ(timeline.Observe(reported(next), next, false, false),
              reported(next) - 61 * std::int64_t{Rate});
    EXPECT_EQ(timeline.FrameAt(next), reported(next));
}

TEST(StreamTimeline, ResetTakesTheNextReportAsIs) {
    StreamTimeline timeline(Rate);
    timeline.Observe(0, T0, false, false);
    timeline.Reset();
    timeline.Observe(123456, T0 + 1s, false, true);
    EXPECT_EQ(timeline.FrameAt(T0 + 1s), 123456);
}

} // namespace
