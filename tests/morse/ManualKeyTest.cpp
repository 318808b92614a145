// SPDX-License-Identifier: MIT
#include "morse/ManualKey.h"

#include "morse/Morse.h"
#include "support/RecordingSound.h"

#include <gtest/gtest.h>

using namespace tonegen;
using namespace morse;

namespace {

// The two fields as the window shows them after each release: the Morse text the key
// returns, and its translation.
struct Fields {
    std::string morse, text;
    void Show(std::string keyed) {
        morse = std::move(keyed);
        text = MorseToText(morse);
    }
};

constexpr std::uint16_t KeyA = 'A';

struct KeyFixture : ::testing::Test {
    platform::VirtualClock clock;
    RecordingSound sound{&clock};
    TToneGen tone{sound.Output()};
    Fields fields;
    TimedTone out{tone, clock};
    TManualKey manualKey;

    KeyFixture() {
        tone.SetLoop(true);
        clock.SetTicks(100000); // the system has run a while
    }
    // Pause, then a press of the given length on a keying key.
    void Key(std::uint32_t pause, std::uint32_t press, std::uint16_t key = KeyA) {
        clock.Advance(pause);
        manualKey.Edit3KeyDown(key, out);
        clock.Advance(press);
        fields.Show(manualKey.Edit3KeyUp(key, out, fields.morse));
    }
    void Edit(std::uint16_t key) {
        manualKey.Edit3KeyDown(key, out);
        fields.Show(manualKey.Edit3KeyUp(key, out, fields.morse));
    }
};

// A handler that runs late (a busy machine) keys each press as long as the window system
// says it was held: two 150 ms dots 100 ms apart, the first release handled only after
// the second press, stay two dots of one letter.
TEST_F(KeyFixture, EventMomentsNotHandlingTimesGiveTheElements) {
    const std::uint32_t t0 = clock.TickCount();
    struct Event {
        bool down;
        std::uint32_t at, handled;
    };
    const Event events[] = {{true, t0, t0},
                            {false, t0 + 150, t0 + 260},
                            {true, t0 + 250, t0 + 261},
                            {false, t0 + 400, t0 + 400}};
    for (const Event& e : events) {
        clock.SetTicks(e.handled);
        if (e.down)
            manualKey.Edit3KeyDown(KeyA, out, e.at);
        else
            fields.Show(manualKey.Edit3KeyUp(KeyA, out, fields.morse, e.at));
    }
    EXPECT_EQ(fields.morse, "..");
    EXPECT_EQ(fields.text, "I");
    // Every start and stop goes to the sound service with its key's moment, not when it
    // was handled: a press's stop-then-start both carry the press's.
    std::vector<platform::Schedule::Time> moments;
    for (const SoundCall& c : sound.calls) {
        ASSERT_TRUE(c.when);
        EXPECT_TRUE(c.when->stamped);
        EXPECT_FALSE(c.when->rhythm);
        moments.push_back(c.when->at);
    }
    std::vector<platform::Schedule::Time> expected;
    for (const Event& e : events)
        expected.insert(expected.end(), e.down ? 2 : 1, platform::VirtualClock::Moment(e.at));
    // The first press renders the tone, and stops the sound first for the same moment.
    expected.insert(expected.begin(), platform::VirtualClock::Moment(t0));
    EXPECT_EQ(moments, expected);
}

// A key without a stamp, or with one the clock does not take for its own, is placed from
// when it is handled: its calls carry no moment.
TEST_F(KeyFixture, AKeyWithoutAMomentOfTheClocksCarriesNone) {
    manualKey.Edit3KeyDown(KeyA, out);
    fields.Show(manualKey.Edit3KeyUp(KeyA, out, fields.morse, clock.TickCount() - 20000));
    ASSERT_FALSE(sound.calls.empty());
    for (const SoundCall& c : sound.calls)
        EXPECT_FALSE(c.when);
}

TEST_F(KeyFixture, PressLengthsGiveNothingDotOrDash) {
    const std::pair<std::uint32_t, std::string> rows[] = {{0, ""},    {19, ""},   {20, "."},
                                                          {249, "."}, {250, "_"}, {5000, "_"}};
    for (const auto& [press, element] : rows) {
        manualKey = {};
        fields = {};
        Key(1000, press);
        EXPECT_EQ(fields.morse, element) << press << " ms";
    }
}

TEST_F(KeyFixture, PausesOf250msOrMoreSeparateLetters) {
    Key(0, 50);
    Key(249, 50);
    EXPECT_EQ(fields.morse, "..");
    Key(250, 50);
    EXPECT_EQ(fields.morse, ".. .");
    EXPECT_EQ(fields.text, "IE");
}

TEST_F(KeyFixture, FirstElementGetsASeparatorOnlyWhenTheFieldHoldsText) {
    Key(0, 50);
    EXPECT_EQ(fields.morse, ".") << "empty field: no separator";
    manualKey = {};
    fields.morse = "...";
    Key(0, 50); // manualKey.KeyUpTick is still 0: the pause is the whole uptime
    EXPECT_EQ(fields.morse, "... .");
}

TEST_F(KeyFixture, EditingKeysEditAndSuppressTheNextSeparator) {
    Key(0, 50);
    Key(100, 300);
    Edit(VK_SPACE);
    Key(5000, 50);
    EXPECT_EQ(fields.morse, "._  .");
    EXPECT_EQ(fields.text, "A E");

    Edit(VK_BACK);
    EXPECT_EQ(fields.morse, "._  ");
    Key(5000, 50);
    EXPECT_EQ(fields.morse, "._  .");
    Edit(VK_DELETE);
    EXPECT_EQ(fields.morse, "");
    EXPECT_EQ(fields.text, "");
    Edit(VK_BACK);
    EXPECT_EQ(fields.morse, "") << "Backspace on an empty field";
    Edit(VK_SPACE);
    Edit(VK_SPACE);
    EXPECT_EQ(fields.morse, "    ");
    // Editing keys never sound the tone: four keyed presses, four tones, whatever the six
    // presses of editing keys did.
    EXPECT_EQ(sound.Plays().size(), 4u);
}

TEST_F(KeyFixture, ATapAfterAPauseLeavesTheSeparatorAlone) {
    Key(0, 50);
    Key(100, 300);
    Key(300, 5); // a tap after a long pause: the separator, no element
    EXPECT_EQ(fields.morse, "._ ");
    Key(300, 50); // another long pause: a second separator, then the dot
    EXPECT_EQ(fields.morse, "._  .");
    EXPECT_EQ(fields.text, "A E");
}

TEST_F(KeyFixture, HeldKeyTakesThePressTickOnceAndReleaseStopsTheTone) {
    // Ten repeats 30 ms apart: were each a new press, the last would be 30 ms before the
    // release, a dot; the press that counts is the first, 300 ms before it, a dash.
    manualKey.Edit3KeyDown(KeyA, out);
    for (int i = 0; i < 10; ++i) { // the keyboard's repeats
        clock.Advance(30);
        manualKey.Edit3KeyDown(KeyA, out);
    }
    EXPECT_EQ(sound.Plays().size(), 1u);
    fields.Show(manualKey.Edit3KeyUp(KeyA, out, fields.morse));
    EXPECT_EQ(fields.morse, "_");
    EXPECT_EQ(sound.calls.back().image, nullptr) << "the release stops the tone";
    EXPECT_FALSE(manualKey.KeyIsDown);
}

TEST_F(KeyFixture, UnhandledPressIsMeasuredAgainstTheStoredTick) {
    Key(0, 50);
    clock.Advance(1000);
    fields.Show(manualKey.Edit3KeyUp('B', out, fields.morse)); // its press reached another control
    // The stored press came before the last release, so the pause wraps to a huge value
    // and separates; the stored press lies 1050 ms back: a dash.
    EXPECT_EQ(fields.morse, ". _");
}

TEST_F(KeyFixture, TickDifferencesSurviveTheWrap) {
    clock.SetTicks(0xFFFFFFFFu - 100);
    Key(0, 50);
    Key(100, 300); // pressed and released across the wrap
    EXPECT_EQ(fields.morse, "._");
    Key(260, 30);
    EXPECT_EQ(fields.morse, "._ .");
}

} // namespace
