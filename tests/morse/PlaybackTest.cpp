// SPDX-License-Identifier: MIT
#include "morse/Playback.h"

#include "support/RecordingSound.h"

#include <gtest/gtest.h>

using namespace tonegen;
using namespace morse;

namespace {

// A Play/Stop timeline on the virtual clock: (virtual ms, true for a start).
using Timeline = std::vector<std::pair<std::uint64_t, bool>>;

struct MorseFixture : ::testing::Test {
    platform::VirtualClock clock;
    RecordingSound sound{&clock};
    TToneGen tone{sound.Output()};
    TimedTone out{tone, clock};

    TMorsePlayback playback;
    MorseFixture() { tone.SetLoop(true); }
    Timeline Events() const {
        Timeline t;
        // Every Play stops first, so a start is a play call; a stop is a stop call that
        // follows a play.
        bool sounding = false;
        for (const SoundCall& c : sound.calls) {
            if (c.image) {
                t.push_back({c.at, true});
                sounding = true;
            } else if (sounding) {
                t.push_back({c.at, false});
                sounding = false;
            }
        }
        return t;
    }
    void SomClick(
        const std::string& morse, std::int32_t U, std::function<void()> pump = [] {}) {
        playback.SomClick(U, morse, pump, out);
    }
};

TEST_F(MorseFixture, DotDashTimelineMatchesTheRhythm) {
    SomClick("._ _...", 100);
    const Timeline expected = {{0, true},    {100, false},  {200, true},  {500, false},
                               {900, true},  {1200, false}, {1300, true}, {1400, false},
                               {1500, true}, {1600, false}, {1700, true}, {1800, false}};
    EXPECT_EQ(Events(), expected);
    EXPECT_EQ(clock.Now(), 1900u);
    EXPECT_FALSE(playback.MorsePlaying);
    // Every element, dot or dash, is the same plain tone: full level at once, no envelope.
    const std::vector<SoundCall> plays = sound.Plays();
    for (const SoundCall& c : plays) {
        EXPECT_EQ(c.flags, 13u); // looped, asynchronous
        EXPECT_FALSE(c.heard.RisesFromSilence());
        EXPECT_EQ(c.heard, plays.front().heard);
    }
}

TEST_F(MorseFixture, WordSpaceIsSevenUnitsAndWholePlaybackLasts2200ms) {
    SomClick("._  _...", 100);
    const Timeline events = Events();
    ASSERT_EQ(events.size(), 12u);
    EXPECT_EQ(events[3].first, 500u);  // end of the dash of A
    EXPECT_EQ(events[4].first, 1200u); // B starts 700 ms later
    EXPECT_EQ(clock.Now(), 2200u);
}

TEST_F(MorseFixture, SilentCharactersAndZeroOrNegativeUnits) {
    struct Row {
        std::string morse;
        std::int32_t U;
        std::uint64_t duration;
        std::size_t tones;
    };
    const Row rows[] = {{"x", 100, 100, 0},
                        {" ", 100, 300, 0},
                        {"._", 0, 0, 2},
                        {"._ ", -50, 0, 2},
                        {"-", 100, 100, 0}};
    for (const Row& r : rows) {
        sound.calls.clear();
        clock.SetTicks(0);
        SomClick(r.morse, r.U);
        EXPECT_EQ(clock.Now(), r.duration) << r.morse << " U=" << r.U;
        EXPECT_EQ(sound.Plays().size(), r.tones) << r.morse;
    }
}

TEST_F(MorseFixture, EmptyFieldMakesNoSoundAndClearsTheFlag) {
    SomClick("", 100);
    EXPECT_TRUE(sound.Plays().empty());
    EXPECT_FALSE(playback.MorsePlaying);
}

TEST_F(MorseFixture, SecondPressDuringADashActsAfterTheDashAndItsSilence) {
    int pumps = 0;
    SomClick("_ _ _", 100, [&] {
        // The press arrives while the first dash sounds; the pump runs it before the
        // second character.
        if (++pumps == 2) SomClick("_ _ _", 100);
    });
    const Timeline events = Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].first, 300u);
    EXPECT_EQ(clock.Now(), 400u); // the dash's trailing silence was completed
    EXPECT_FALSE(playback.MorsePlaying);
    // The tone is stopped: the last call is a stop.
    EXPECT_EQ(sound.calls.back().image, nullptr);
}

// Every start and stop of a playback, the stop of a frequency change's new rendering
// included, goes to the sound service with the time it is scheduled for, marked as a
// rhythm's. Only each playback's first start opens a rhythm (where the stream's timeline
// may follow the server), whatever stops came before it.
TEST_F(MorseFixture, EachStartAndStopCarriesItsScheduledMoment) {
    int pumps = 0;
    for (int n = 0; n < 2; ++n) {
        SomClick("._ .", 100, [&] {
            if (++pumps == 2) tone.SetFrequency(600);
        });
        clock.Advance(5000);
    }
    std::vector<std::size_t> opening; // which starts open a rhythm
    std::size_t starts = 0;
    for (std::size_t i = 0; i < sound.calls.size(); ++i) {
        const SoundCall& c = sound.calls[i];
        ASSERT_TRUE(c.when) << i;
        EXPECT_TRUE(c.when->rhythm) << i;
        EXPECT_EQ(c.when->at, platform::VirtualClock::Moment(c.at)) << i;
        if (c.image && !c.when->continues) opening.push_back(starts);
        if (c.image) ++starts;
    }
    EXPECT_EQ(starts, 2u * 3u);
    EXPECT_EQ(opening, (std::vector<std::size_t>{0, 3}));
}

TEST_F(MorseFixture, FrequencyChangeDuringPlaybackIsHeardFromTheNextElement) {
    tone.SetFrequency(800);
    int pumps = 0;
    SomClick("..", 100, [&] {
        if (++pumps == 2) tone.SetFrequency(600);
    });
    const std::vector<SoundCall> plays = sound.Plays();
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_NEAR(plays[0].heard.Hertz(), 800, 10);
    EXPECT_NEAR(plays[1].heard.Hertz(), 600, 10);
}

} // namespace

namespace {

TEST_F(MorseFixture, LongElementsKeepTheirProportions) {
    // 2U and 3U beyond 32 bits: a dash stays three dots long, however long a dot is.
    for (const std::uint64_t U : {std::uint64_t{1431655766}, std::uint64_t{2147483647}}) {
        const struct {
            char symbol;
            std::uint64_t tone, total;
        } rows[] = {{'.', U, 2 * U}, {'_', 3 * U, 4 * U}, {' ', 0, 3 * U}};
        for (const auto& row : rows) {
            sound.calls.clear();
            const std::uint64_t start = clock.Now();
            PlayMorseChar(row.symbol, static_cast<std::int32_t>(U), out);
            EXPECT_EQ(clock.Now() - start, row.total) << row.symbol << " at U = " << U;
            const Timeline t = Events();
            if (row.tone) {
                ASSERT_EQ(t.size(), 2u) << row.symbol;
                EXPECT_EQ(t[1].first - t[0].first, row.tone) << row.symbol << " at U = " << U;
            }
        }
    }
}

} // namespace
