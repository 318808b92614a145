// SPDX-License-Identifier: MIT
#include "curso/Debouncer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace curso;

namespace {

using Told = Debouncer::Told;

// A contact's moves on a virtual clock (ms), the filter advanced every millisecond as a
// window timer would; what it told, each with the moment (ms) it was told.
struct Contact {
    double at;
    // True is a closed contact, false an open one. Moves must be listed in rising order of at,
    // because Filtered stops at the first one not yet due.
    bool down;
};
struct Heard {
    Told told;
    // The tick at which the filter spoke, while told.at is the moment it spoke about: a press that
    // opens at 65 has its end told at 75.
    double when;
    bool operator==(const Heard&) const = default;
};

// Plays the moves into a fresh filter and gathers what it tells. untilMs must lie at least 10 ms
// past the last move, or the end of the last press is never collected.
std::vector<Heard> Filtered(const std::vector<Contact>& moves, double untilMs) {
    Debouncer filter;
    std::vector<Heard> heard;
    const auto take = [&heard](const std::vector<Told>& told, double when) {
        for (Told t : told) {
            // The filter works in seconds and the cases in ms, compared exactly by ==. Rounding to
            // whole microseconds removes the error of dividing by 1000: 0.065 s becomes 65000,
            // then 65.
            t.at = std::round(t.at * 1e6) / 1e3; // ms, to the microsecond
            heard.push_back({t, when});
        }
    };
    std::size_t next = 0;
    for (double now = 0; now <= untilMs; now += 1) {
        // Moves due by this tick go in before the clock advances, with their own moment rather
        // than the tick's.
        for (; next < moves.size() && moves[next].at <= now; ++next)
            take(filter.Move(moves[next].down, moves[next].at / 1000), now);
        // With no further move, only the clock can show that a contact stayed open long enough, so
        // an end or a NoPress comes out here.
        take(filter.Advance(now / 1000), now);
    }
    return heard;
}

TEST(Debouncer, TakesBounceOutOfPressesAndTellsEachEndWithinTenMilliseconds) {
    struct Case {
        const char* what;
        std::vector<Contact> moves;
        std::vector<Heard> heard;
    };
    // Times are in ms, each expectation being {{what, moment it concerns}, tick it was told}. In
    // the case of the 10 ms break both tellings fall on tick 30, and the end must precede the new
    // start.
    const Case cases[] = {
        {"a clean press: its start at once, its end 10 ms after it",
         {{5, true}, {65, false}},
         {{{Told::PressStarts, 5}, 5}, {{Told::PressEnds, 65}, 75}}},
        {"chatter as the contact closes and opens: one press, first contact to last",
         {{5, true},
          {6, false},
          {8, true},
          {9, false},
          {10, true},
          {65, false},
          {67, true},
          {68, false}},
         {{{Told::PressStarts, 5}, 5}, {{Told::PressEnds, 68}, 78}}},
        {"a 9 ms break while held is no break",
         {{0, true}, {50, false}, {59, true}, {120, false}},
         {{{Told::PressStarts, 0}, 0}, {{Told::PressEnds, 120}, 130}}},
        {"a 10 ms break is a real one: a silence inside a character at 60 wpm is 20",
         {{0, true}, {20, false}, {30, true}, {50, false}},
         {{{Told::PressStarts, 0}, 0},
          {{Told::PressEnds, 20}, 30},
          {{Told::PressStarts, 30}, 30},
          {{Told::PressEnds, 50}, 60}}},
        {"a 9 ms press is none, taken back once it stays open",
         {{0, true}, {9, false}},
         {{{Told::PressStarts, 0}, 0}, {{Told::NoPress, 0}, 19}}},
        {"two taps of 4 ms 3 ms apart are one press of 9 ms: none",
         {{0, true}, {4, false}, {5, true}, {9, false}},
         {{{Told::PressStarts, 0}, 0}, {{Told::NoPress, 0}, 19}}},
        {"a release with no press before it tells nothing", {{3, false}}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Filtered(c.moves, 300), c.heard) << c.what;
}

TEST(Debouncer, ARecordingKeepsItsMomentsWithoutItsBounce) {
    // Seconds, down then up. The gaps of 1 ms and 8 ms are bridged, the lone press of 4 ms is
    // dropped, and the gap of 20 ms stays.
    const std::vector<Press> recorded = {
        {0.000, 0.002}, {0.003, 0.060},  // a dot, chattering as it closed
        {0.120, 0.300}, {0.308, 0.309},  // a dash, chattering as it opened
        {0.500, 0.504},                  // a glitch
        {0.620, 0.680}, {0.700, 0.760}}; // two dots 20 ms apart: real
    const std::vector<Press> clean = Debounced(recorded);
    const std::vector<std::pair<double, double>> want = {
        {0.000, 0.060}, {0.120, 0.309}, {0.620, 0.680}, {0.700, 0.760}};
    // Must stop the test on a mismatch, since the loop below indexes clean by the length of want.
    ASSERT_EQ(clean.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_DOUBLE_EQ(clean[i].down, want[i].first) << i;
        EXPECT_DOUBLE_EQ(clean[i].up, want[i].second) << i;
    }
}

} // namespace
