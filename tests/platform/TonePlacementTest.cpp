// SPDX-License-Identifier: MIT
#include "platform/sound/TonePlacement.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace std::chrono_literals;
using platform::Schedule;
using platform::StreamTimeline;
using platform::TonePlacement;
using Time = StreamTimeline::Time;

// At 96 kHz a millisecond is 96 frames; a 4 ms ramp is centred 192 frames past its start.
constexpr std::uint32_t Rate = 96000;
constexpr std::int64_t Ms = 96;
constexpr std::int64_t RampFrames = 4 * Ms;
constexpr std::int64_t HalfRamp = RampFrames / 2;
const Time T0 = Time{} + 50s;
Time At(int ms) {
    return T0 + std::chrono::milliseconds(ms);
}

struct TonePlacementAt96k : ::testing::Test {
    TonePlacementAt96k() { timeline.Observe(0, T0, false, false); } // frame 0 plays at T0
    StreamTimeline timeline{Rate};
    TonePlacement placement{timeline, RampFrames};
};

TEST_F(TonePlacementAt96k, WhereAToneStarts) {
    const struct {
        const char* name;
        Schedule::Moment scheduled;
        Time now;
        std::optional<std::int64_t> taken;
        std::int64_t frame; // the middle of the start's ramp
    } rows[] = {
        // A rhythm sounds 8 ms (to reach the server) after its scheduled time, however
        // early the call (its caller wakes ahead) and up to 4 ms late: its gaps keep their
        // lengths...
        {"rhythm, handed over ahead", {At(100), true, true}, At(80), {}, 108 * Ms + HalfRamp},
        {"rhythm, 4 ms late", {At(100), true, true}, At(104), {}, 108 * Ms + HalfRamp},
        // ...and a start handed over later than that sounds at the least lead.
        {"rhythm, 19 ms late", {At(100), true, false}, At(119), {}, 123 * Ms + HalfRamp},
        // A key sounds 8 ms after it moved...
        {"key, at once", {At(10), false, false, true}, At(12), {}, 18 * Ms + HalfRamp},
        // ...but never closer than 4 ms to what plays now, whatever its stamp says.
        {"key, late", {At(10), false, false, true}, At(30), {}, 34 * Ms + HalfRamp},
        // Without a stamp, from the call: a tone lasts exactly as long as its wait.
        {"no stamp: the call", {At(1), false, false, false}, At(10), {}, 18 * Ms + HalfRamp},
        // A server that does not rewind has taken samples that can no longer change.
        {"after what was taken",
         {At(100), true, true},
         At(100),
         300 * Ms,
         306 * Ms + 48 + HalfRamp},
        {"taken long ago", {At(10), false, false, true}, At(12), 5 * Ms, 18 * Ms + HalfRamp},
    };
    for (const auto& row : rows)
        EXPECT_EQ(placement.Start(row.scheduled, row.now, row.taken), row.frame) << row.name;
}

TEST_F(TonePlacementAt96k, AKeyStopsAsLongAfterItsReleaseAsItStartedAfterItsPress) {
    // Same lead for both ends: the tone is as long as the hold.
    const std::int64_t start = placement.Start({At(10), false, false, true}, At(11), {});
    const std::int64_t stop = placement.KeyStop(At(110), At(111), {});
    EXPECT_EQ(stop - start, 100 * Ms);
    // A release answered late is cut at the least lead after the frame playing now.
    EXPECT_EQ(placement.KeyStop(At(110), At(130), {}), 134 * Ms + HalfRamp);
}

TEST_F(TonePlacementAt96k, AReleaseKeepsTheLeadItsPressGotSoTheToneIsAsLongAsTheHold) {
    const struct {
        const char* name;
        Time pressAnswered;
        std::optional<std::int64_t> takenAtPress;
        std::int64_t lead; // behind the key's moment, for both ends
    } rows[] = {
        {"press answered 20 ms late", At(30), {}, 24 * Ms},
        {"press waited for what the server took", At(11), 40 * Ms, 36 * Ms + 48},
    };
    for (const auto& row : rows) {
        const std::int64_t start =
            placement.Start({At(10), false, false, true}, row.pressAnswered, row.takenAtPress);
        // The release is answered at once, and the server has taken nothing in its way.
        const std::int64_t stop = placement.KeyStop(At(110), At(111), {});
        EXPECT_EQ(start, 10 * Ms + row.lead + HalfRamp) << row.name;
        EXPECT_EQ(stop - start, 100 * Ms) << row.name;
    }
}

TEST_F(TonePlacementAt96k, AKeyersNextElementKeepsTheLeadItsFirstElementGot) {
    // The paddle's press (10 ms) answered 20 ms late: its element sounds 24 ms behind it.
    const std::int64_t first = placement.Start(Schedule::InputEvent(At(10)), At(30), {});
    EXPECT_EQ(first, 34 * Ms + HalfRamp);
    // The next element, due 60 ms after the first and handed over 2 ms ahead, keeps that
    // lead: the silence between them is as the keyer timed it.
    const std::int64_t second = placement.Start(Schedule::AfterInputEvent(At(70)), At(68), {});
    EXPECT_EQ(second - first, 60 * Ms);
    // One handed over too late for that lead goes at the least lead after what plays now,
    // and the elements after it keep its lead.
    const std::int64_t third = placement.Start(Schedule::AfterInputEvent(At(130)), At(160), {});
    EXPECT_EQ(third, 164 * Ms + HalfRamp);
    const std::int64_t fourth = placement.Start(Schedule::AfterInputEvent(At(190)), At(188), {});
    EXPECT_EQ(fourth - third, 60 * Ms);
    // A new press from rest goes back to the key's own short lead.
    EXPECT_EQ(placement.Start(Schedule::InputEvent(At(400)), At(401), {}), 408 * Ms + HalfRamp);
}

TEST_F(TonePlacementAt96k, OnAServerThatTakesAheadBothEndsOfAKeysToneWaitAlike) {
    // The server has taken 15 ms past each end's moment: the tone starts and stops that
    // much later, and lasts as long as the hold.
    const std::int64_t start = placement.Start({At(10), false, false, true}, At(11), 25 * Ms);
    const std::int64_t stop = placement.KeyStop(At(110), At(111), 125 * Ms);
    EXPECT_EQ(start, 31 * Ms + 48 + HalfRamp); // 6.5 ms past what was taken
    EXPECT_EQ(stop - start, 100 * Ms);
}

TEST_F(TonePlacementAt96k, ARhythmThatWaitedForTheServerKeepsItsGapsAfterThat) {
    // The server had taken 36.5 ms past the first start's lead: every later start of that
    // rhythm sounds as much later.
    const std::int64_t first = placement.Start({At(100), true, false}, At(100), 158 * Ms);
    EXPECT_EQ(first, 164 * Ms + 48 + HalfRamp);
    EXPECT_EQ(placement.Start({At(180), true, true}, At(181), 200 * Ms) - first, 80 * Ms);
    // It stood still and took 40 ms more past the next start: that gap is longer, the
    // ones after it whole.
    const std::int64_t late = placement.Start({At(260), true, true}, At(261), 358 * Ms);
    EXPECT_EQ(late - first, 200 * Ms);
    EXPECT_EQ(placement.Start({At(340), true, true}, At(341), 330 * Ms) - late, 80 * Ms);
    // The next rhythm is on its lead again.
    EXPECT_EQ(placement.Start({At(900), true, false}, At(900), 900 * Ms), 908 * Ms + HalfRamp);
}

TEST_F(TonePlacementAt96k, ARhythmWhoseCallerWokeLateKeepsItsGapsAfterThat) {
    // Handed over ahead, then once 15 ms after its time: that start sounds at the least
    // lead, 11 ms late, and the starts after it as much later.
    const std::int64_t first = placement.Start({At(100), true, false}, At(80), {});
    EXPECT_EQ(first, 108 * Ms + HalfRamp);
    const std::int64_t late = placement.Start({At(180), true, true}, At(195), {});
    EXPECT_EQ(late - first, 91 * Ms);
    EXPECT_EQ(placement.Start({At(260), true, true}, At(240), {}) - late, 80 * Ms);
}

} // namespace
