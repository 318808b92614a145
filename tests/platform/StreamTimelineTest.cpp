// SPDX-License-Identifier: MIT
#include "platform/sound/StreamTimeline.h"

#include "platform/Schedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

namespace {

// A server whose clock runs 150 parts per million fast against the steady clock (as
// measured on PulseAudio), and a learner's evening in miniature: 20 playbacks 5 s apart,
// each a stop and then ten tones 200 ms apart, as the tone generator makes them; and 200
// training characters 3 s apart, four elements each, no key between them. The timeline
// follows the server at each rhythm's first tone and never steps inside one: every tone of
// a rhythm is placed from the same line, so no gap is off by a frame.
TEST(StreamTimeline, FollowsADriftingServerAtEveryRhythmsStart) {
    const struct {
        const char* what;
        int rhythms;
        std::chrono::seconds apart;
        int tones;
    } rows[] = {{"playbacks", 20, 5s, 10}, {"training characters", 200, 3s, 4}};
    for (const auto& row : rows) {
        StreamTimeline timeline(Rate);
        platform::Schedule schedule;
        const auto serverFrame = [](Time t) {
            return static_cast<std::int64_t>(
                std::llround(std::chrono::duration<double>(t - T0).count() * Rate * 1.000150));
        };
        const std::int64_t tolerance = timeline.Frames(StreamTimeline::ToleranceSeconds);
        std::int64_t worst = 0;
        for (int rhythm = 0; rhythm < row.rhythms; ++rhythm) {
            Time t = T0 + rhythm * row.apart;
            schedule.BeginRhythm(t);
            schedule.Event(t, platform::Schedule::Kind::Stop);
            for (int tone = 0; tone < row.tones; ++tone) {
                const platform::Schedule::Moment start =
                    schedule.Event(t, platform::Schedule::Kind::Start);
                const std::int64_t correction =
                    timeline.Observe(serverFrame(t), t, false, start.continues);
                if (tone > 0) {
                    EXPECT_EQ(correction, 0) << row.what << " " << rhythm << ", tone " << tone;
                }
                worst = std::max(worst, std::abs(serverFrame(t) - timeline.FrameAt(t)));
                t = schedule.Wait(t, 100ms);
                schedule.Event(t, platform::Schedule::Kind::Stop);
                t = schedule.Wait(t, 100ms);
            }
            schedule.EndRhythm();
        }
        // Within a rhythm the drift adds 0.3 ms at most to what the tolerance lets stand.
        EXPECT_LE(worst, tolerance + timeline.Frames(0.0003) + 1) << row.what;
    }
}

} // namespace
