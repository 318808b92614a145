// SPDX-License-Identifier: MIT
#include "tonegen/NoteParser.h"

#include "support/RecordingSound.h"
#include "tonegen/ToneGen.h"

#include <gtest/gtest.h>

using namespace tonegen;

namespace {

// Checks how note texts become frequencies, first through the bare parser and then through the
// tone generator's setters. The parser takes the octave by reference, so the table pairs each text
// with the octave going in and the one expected afterwards. An octave runs from A up to G#, which
// puts C of octave 4 at 523 Hz, above that octave's A at 440. The setter tests use a recording
// sound device to hear whether a failed note left the tone alone.
struct NoteCase {
    std::string text;
    std::int32_t octaveBefore;
    std::int32_t frequency;
    std::int32_t octaveAfter;
};

TEST(NoteToFrequency, AcceptedNotes) {
    // N counts semitones from the A of octave 0 and ignores the octave passed in: N48 is 4 * 12,
    // the A of octave 4. Flattening A borrows from the octave below, so "A-" in octave 4 gives 415
    // Hz and writes back 3. Leading shifts stop at octaves 0 and 9.
    const NoteCase cases[] = {
        {"A", 4, 440, 4},          {"a", 4, 440, 4},          {"  A \t", 4, 440, 4},
        {"A#", 4, 466, 4},         {"A+", 4, 466, 4},         {"B-", 4, 466, 4},
        {"C", 4, 523, 4},          {"G#", 4, 831, 4},         {"F#", 4, 740, 4},
        {"Ab", 4, 0, 4},           {"A-", 4, 415, 3},         {"O3C", 4, 262, 3},
        {"o4f#", 2, 740, 4},       {">A", 4, 880, 5},         {"<A", 4, 220, 3},
        {"<<<<<<<<<<A", 4, 28, 0}, {">>>>>>>A", 4, 14080, 9}, {"><A", 4, 440, 4},
        {"N60", 4, 880, 4},        {"N48", 7, 440, 7},        {"N0", 4, 28, 4},
        {"N114", 4, 19912, 4},     {"N 48", 4, 440, 4},       {"N+48", 4, 440, 4},
        {"O9D#", 4, 19912, 9},
    };
    for (const NoteCase& c : cases) {
        std::int32_t octave = c.octaveBefore;
        EXPECT_EQ(NoteToFrequency(c.text, octave), c.frequency) << "'" << c.text << "'";
        EXPECT_EQ(octave, c.octaveAfter) << "'" << c.text << "'";
    }
}

TEST(NoteToFrequency, RejectedTextsLeaveTheOctave) {
    const char* rejected[] = {"",     "  ", "B#",   "E+",   "C-",  "F-",   "A##", "A#-",
                              "H",    "C4", "4C",   "O",    "Ox",  "O4<A", "N",   "N-1",
                              "N122", "NX", "<O4A", "N6 0", "A b", "O0A-"};
    for (const char* text : rejected) {
        std::int32_t octave = 4;
        EXPECT_EQ(NoteToFrequency(text, octave), 0) << "'" << text << "'";
        EXPECT_EQ(octave, 4) << "'" << text << "'";
    }
    std::int32_t octave = 0;
    EXPECT_EQ(NoteToFrequency("A-", octave), 0) << "no octave below 0";
    EXPECT_EQ(octave, 0);
}

TEST(NoteToFrequency, AcceptedButOutOfRangeWritesTheOctaveBack) {
    std::int32_t octave = 4;
    EXPECT_EQ(NoteToFrequency("O9E", octave), 0); // 21096 Hz
    EXPECT_EQ(octave, 9);
    octave = 4;
    // N115 is 9 * 12 + 7, the same E as in O9E, but an N note has no octave to write back.
    EXPECT_EQ(NoteToFrequency("N115", octave), 0);
    EXPECT_EQ(octave, 4);
}

TEST(SetNote, ChangesFrequencyAndOctaveOnlyOnSuccess) {
    RecordingSound sound;
    TToneGen t{sound.Output()};
    const auto heardHertz = [&] { return HeardOnce(sound, t).Hertz(); };
    t.SetFrequency(1000);
    EXPECT_EQ(t.SetNote("A"), 440);
    EXPECT_NEAR(heardHertz(), 440, 10);
    EXPECT_EQ(t.SetNote("A-"), 415);
    EXPECT_EQ(t.Octave(), 3);
    // The flat before it moved the stored octave to 3, so the same text now means 220 Hz instead
    // of 440.
    EXPECT_EQ(t.SetNote("A"), 220);
    EXPECT_NEAR(heardHertz(), 220, 10);
    // The parser hands back octave 9 for this text although it returns 0, so the setter has to
    // drop that octave as well as the frequency.
    EXPECT_EQ(t.SetNote("O9E"), 0);
    EXPECT_EQ(t.Frequency(), 220);
    EXPECT_EQ(t.Octave(), 3);
    EXPECT_NEAR(heardHertz(), 220, 10) << "a note that fails leaves the tone";
    EXPECT_EQ(t.SetNote("O9D#"), 19912);
    EXPECT_EQ(t.Octave(), 9);
}

TEST(SetAMNote, StoresAMultiplierOrHertzInThePartialOnly) {
    RecordingSound sound;
    TToneGen t{sound.Output()};
    // The note's 440 Hz over the base tone's 440 Hz makes a multiplier of 1.0.
    EXPECT_EQ(t.SetAMNote(tgAMLevel1, "A"), 1.0f);
    EXPECT_EQ(t.PartialFrequency(tgAMLevel1), 1.0f);
    EXPECT_EQ(t.AMFrequency(), 0.5f) << "the view is not refreshed";
    t.SetAMUseMultiplier(false);
    EXPECT_EQ(t.SetAMNote(tgAMLevel2, "A"), 440.0f);
    EXPECT_EQ(t.PartialFrequency(tgAMLevel2), 440.0f);
    EXPECT_EQ(t.SetAMNote(tgAMLevel2, ">A"), 880.0f);
    EXPECT_EQ(t.PartialOctave(tgAMLevel2), 5);
    EXPECT_EQ(t.PartialOctave(tgAMLevel1), 4);
    EXPECT_EQ(t.SetAMNote(tgAMLevel3, "H"), 0.0f);
    EXPECT_EQ(t.PartialFrequency(tgAMLevel3), 1.5f);
}

} // namespace
