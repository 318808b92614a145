// SPDX-License-Identifier: MIT
#include "platform/Schedule.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using platform::Schedule;
using Time = Schedule::Time;

const Time T0 = Time{} + 1000s;

// A playback stops any sound before its first tone: that stop must not take the rhythm's
// first event, or the first tone would count as the middle of a rhythm and the stream's
// timeline would never follow the server at a rhythm's start.
TEST(Schedule, ARhythmsFirstStartIsItsFirstEventAfterAStop) {
    Schedule schedule;
    for (int playback = 0; playback < 3; ++playback) {
        const Time begin = T0 + playback * 5s;
        schedule.BeginRhythm(begin);
        EXPECT_FALSE(schedule.Event(begin, Schedule::Kind::Stop).continues);
        EXPECT_FALSE(schedule.Event(begin, Schedule::Kind::Start).continues) << playback;
        schedule.Wait(begin, 100ms);
        EXPECT_TRUE(schedule.Event(begin + 100ms, Schedule::Kind::Stop).continues);
        EXPECT_TRUE(schedule.Event(begin + 100ms, Schedule::Kind::Start).continues);
        schedule.EndRhythm();
    }
}

TEST(Schedule, WithinARhythmLateWakeUpsAndWorkDoNotAddUp) {
    // Play, 100 ms tone, Stop, 100 ms gap, Play, ... on a busy machine: every wake-up late
    // by up to the slack, work included. The events stay on the 100 ms grid.
    Schedule schedule;
    schedule.BeginRhythm(T0);
    Time now = T0 + 2ms;
    const Schedule::Moment first = schedule.Event(now);
    EXPECT_EQ(first.at, T0);
    EXPECT_TRUE(first.rhythm);
    EXPECT_FALSE(first.continues) << "no rhythm runs through the first event yet";
    for (int k = 1; k <= 20; ++k) {
        const Time deadline = schedule.Wait(now, 100ms);
        EXPECT_EQ(deadline, T0 + k * 100ms);
        now = deadline + (k % 2 ? Schedule::RhythmSlack - 1ms : 3ms); // woke late, then worked
        const Schedule::Moment event = schedule.Event(now);
        EXPECT_EQ(event.at, deadline) << "event " << k;
        EXPECT_TRUE(event.rhythm);
        EXPECT_TRUE(event.continues);
    }
}

TEST(Schedule, WithinARhythmAWaitWakesItsCallerTheSlackBeforeItsDeadline) {
    // So that each start and stop reaches the sound service ahead of its time; a caller
    // woken that early is on its schedule, not ahead of it.
    Schedule schedule;
    EXPECT_EQ(schedule.WakeTime(T0 + 100ms), T0 + 100ms) << "outside a rhythm";
    schedule.BeginRhythm(T0);
    schedule.Event(T0);
    const Time deadline = schedule.Wait(T0, 100ms);
    const Time woken = schedule.WakeTime(deadline);
    EXPECT_EQ(woken, deadline - Schedule::RhythmSlack);
    const Schedule::Moment event = schedule.Event(woken, Schedule::Kind::Stop);
    EXPECT_EQ(event.at, deadline);
    EXPECT_TRUE(event.continues);
    EXPECT_EQ(schedule.Wait(woken, 100ms), deadline + 100ms);
    schedule.EndRhythm();
    EXPECT_EQ(schedule.WakeTime(T0 + 500ms), T0 + 500ms) << "after the rhythm";
}

TEST(Schedule, AStallBeyondTheSlackStartsAnewWithoutShorteningWhatFollows) {
    Schedule schedule;
    schedule.BeginRhythm(T0);
    schedule.Event(T0);
    const Time deadline = schedule.Wait(T0, 100ms);
    const Time late = deadline + Schedule::RhythmSlack + 10ms; // the machine stalled the caller
    const Schedule::Moment event = schedule.Event(late);
    EXPECT_EQ(event.at, late) << "that one gap is longer";
    EXPECT_TRUE(event.rhythm);
    EXPECT_FALSE(event.continues);
    EXPECT_EQ(schedule.Wait(late, 100ms), late + 100ms) << "the next wait is whole";
}

TEST(Schedule, AWaitBegunLateStillEndsOnTheScheduleWhileItCan) {
    // Work after an event took a while, but the wait it begins is longer still: it ends
    // where the schedule says, so the tone keeps its length.
    Schedule schedule;
    schedule.BeginRhythm(T0);
    schedule.Event(T0);
    EXPECT_EQ(schedule.Wait(T0 + 9ms, 100ms), T0 + 100ms);
    // A whole wait already over by the slack or more begins at the real time.
    schedule.Event(T0 + 100ms);
    const Time late = T0 + 100ms + 20ms + Schedule::RhythmSlack;
    EXPECT_EQ(schedule.Wait(late, 20ms), late + 20ms);
}

TEST(Schedule, OutsideARhythmEventsAreAtTheRealTime) {
    // A key pressed and released, also right after a wait or a rhythm: it must sound now,
    // not where an earlier deadline would put it.
    Schedule schedule;
    schedule.Wait(T0, 100ms);
    const Time press = T0 + 100ms + 20ms;
    EXPECT_EQ(schedule.Event(press).at, press);
    EXPECT_FALSE(schedule.Event(press).rhythm);
    schedule.BeginRhythm(press);
    schedule.Event(press);
    schedule.Wait(press, 100ms);
    schedule.EndRhythm();
    const Time next = press + 150ms;
    const Schedule::Moment key = schedule.Event(next);
    EXPECT_EQ(key.at, next) << "a rhythm that ended schedules nothing more";
    EXPECT_FALSE(key.rhythm);
    EXPECT_FALSE(key.continues);
}

// The window system stamps a key in the clock's ticks; a stamp from the future or more than
// ten seconds old is another clock's, and the key's events then carry no moment (they are
// placed from when they are handled). Near the tick count's wrap as anywhere.
TEST(Clock, AnInputEventsMomentIsItsStampWhenTheStampIsTheClocks) {
    const struct {
        std::int64_t age; // ms before now
        bool taken;
    } cases[] = {{0, true}, {300, true}, {10000, true}, {10001, false}, {-5, false}};
    for (const std::uint32_t ticks : {100000u, 20u}) {
        platform::VirtualClock clock;
        clock.SetTicks(ticks);
        for (const auto& c : cases) {
            const auto stamp = static_cast<std::uint32_t>(ticks - c.age);
            const platform::When moment = clock.InputEventMoment(stamp);
            if (c.age > ticks) {
                // Before the virtual clock began: wrapped ticks, never a moment.
                EXPECT_FALSE(moment) << c.age;
                continue;
            }
            ASSERT_EQ(moment.has_value(), c.taken) << "age " << c.age << " at " << ticks;
            if (!moment) continue;
            EXPECT_EQ(moment->at, platform::VirtualClock::Moment(ticks - c.age));
            EXPECT_TRUE(moment->stamped);
            EXPECT_FALSE(moment->rhythm);
        }
    }
    // The real clock: its ticks are its milliseconds.
    platform::SteadyClock steady;
    const std::uint32_t now = steady.TickCount();
    const platform::When moment = steady.InputEventMoment(now - 300);
    ASSERT_TRUE(moment);
    const auto age = std::chrono::steady_clock::now() - moment->at;
    EXPECT_GE(age, 299ms);
    EXPECT_LT(age, 400ms);
    EXPECT_FALSE(steady.InputEventMoment(now + 1000));
    EXPECT_FALSE(steady.InputEventMoment(now - 20000));
}

} // namespace
