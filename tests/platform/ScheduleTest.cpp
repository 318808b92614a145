// SPDX-License-Identifier: MIT
#include "platform/Schedule.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using platform::Schedule;
using Time = Schedule::Time;

const Time T0 = Time{} + 1000s;

TEST(Schedule, LateWakeUpsAndWorkBetweenWaitsDoNotAddUp) {
    // Play, 100 ms tone, Stop, 100 ms gap, Play, ... with every wake-up 3 ms late and
    // 2 ms of work before each event: the events stay on the 100 ms grid.
    Schedule schedule;
    Time now = T0;
    const Schedule::Moment first = schedule.Event(now);
    EXPECT_EQ(first.at, now);
    EXPECT_FALSE(first.continues) << "no wait before it: scheduled at the real time";
    for (int k = 1; k <= 20; ++k) {
        const Time deadline = schedule.Wait(now, 100ms);
        EXPECT_EQ(deadline, T0 + k * 100ms);
        now = deadline + 3ms + 2ms; // woke late, then did some work
        const Schedule::Moment event = schedule.Event(now);
        EXPECT_EQ(event.at, deadline) << "event " << k;
        EXPECT_TRUE(event.continues);
    }
}

TEST(Schedule, AStallBeyondTheSlackStartsAnewWithoutShorteningWhatFollows) {
    Schedule schedule;
    schedule.Event(T0);
    const Time deadline = schedule.Wait(T0, 100ms);
    const Time late = deadline + 40ms; // the machine stalled the caller
    const Schedule::Moment event = schedule.Event(late);
    EXPECT_EQ(event.at, late) << "that one gap is longer";
    EXPECT_FALSE(event.continues);
    EXPECT_EQ(schedule.Wait(late, 100ms), late + 100ms) << "the next wait is whole";
}

TEST(Schedule, AWaitBegunLateStillEndsOnTheScheduleWhileItCan) {
    // Work after an event took longer than the slack, but the wait it begins is longer
    // still: it ends where the schedule says, so the tone keeps its length.
    Schedule schedule;
    schedule.Event(T0);
    EXPECT_EQ(schedule.Wait(T0 + 9ms, 100ms), T0 + 100ms);
    // A whole wait already over by the slack or more begins at the real time.
    schedule.Event(T0 + 100ms);
    EXPECT_EQ(schedule.Wait(T0 + 100ms + 30ms, 20ms), T0 + 150ms);
}

TEST(Schedule, AKeyPressedLongAfterTheLastWaitSoundsAtOnce) {
    Schedule schedule;
    schedule.Event(T0);
    schedule.Wait(T0, 100ms);
    const Time press = T0 + 5s;
    EXPECT_EQ(schedule.Event(press).at, press);
    EXPECT_EQ(schedule.Event(press + 120ms).at, press + 120ms) << "events without waits";
}

} // namespace
