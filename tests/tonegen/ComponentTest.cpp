// SPDX-License-Identifier: MIT
#include "tonegen/ToneGen.h"

#include "TestImage.h"
#include "platform/MessageBox.h"
#include "support/RecordingSound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstring>

using namespace tonegen;

namespace {

// Tests TToneGen through what it leaves behind: the sound calls and volume writes kept by
// RecordingSound, the bytes of its image, its stored text and the error boxes it raises. The
// fixture owns a recording sound service and a Messages object; the tests build their components
// on that service, play or stream them, and compare the results. Messages installs a message box
// callback that collects the texts, and takes it out again when the test ends.
struct Messages {
    std::vector<std::string> texts;
    Messages() {
        // The callback captures this object, so the destructor has to replace it; otherwise a
        // later box would write into a destroyed vector. Caption and icon are checked inside the
        // callback, which covers each box a test raises.
        platform::InstallMessageBox(
            [this](const std::string& text, const std::string& caption, unsigned style) {
                EXPECT_EQ(caption, "Error");
                EXPECT_EQ(style, platform::MB_ICONERROR);
                texts.push_back(text);
            });
    }
    ~Messages() { platform::InstallMessageBox(nullptr); }
};

struct ComponentFixture : ::testing::Test {
    RecordingSound sound;
    Messages messages;
};

// A fresh instance, judged by what it hands the sound service: a tenth of a second of
// 440 Hz sine, 96 kHz mono 16-bit, asynchronous and not looped, at full volume on both
// channels; with the envelope it rises over the first 10 %, holds full level, and has
// decayed to half level well before the release fades it out.
TEST_F(ComponentFixture, FreshInstancePlaysTheDefaultTone) {
    TToneGen t{sound.Output()};
    t.Play();
    ASSERT_EQ(sound.Plays().size(), 1u);
    EXPECT_EQ(sound.Plays()[0].flags, platform::SND_MEMORY | platform::SND_ASYNC);
    // The left volume is the low 16 bits and the right one the high 16 bits, so all ones is full
    // level on both.
    EXPECT_EQ(sound.volumeWrites.back(), 0xFFFFFFFFu);
    const std::uint8_t* image = sound.Plays()[0].image;
    EXPECT_EQ(HeaderField16(image, 22), 1) << "channels";
    EXPECT_EQ(HeaderField32(image, 24), 96000u) << "frames per second";
    EXPECT_EQ(HeaderField16(image, 34), 16) << "bits per sample";
    // 96000 frames a second for 0.1 s at 2 bytes a frame make 19200 bytes. It is asserted, not
    // just expected, because the code below reads samples up to frame 9599.
    ASSERT_EQ(HeaderField32(image, 40), 19200u) << "100 ms";
    // 440 Hz: a period begins every 218.18 frames, the 43rd after the first at 9381.8.
    std::vector<std::size_t> periodStarts;
    // The start of the tone has no frame before it and is not counted. The search ends at 9500,
    // short of the 44th start at 44 * 218.18 = 9600, so rounding there cannot change the count.
    for (std::size_t f = 1; f < 9500; ++f)
        if (Sample16(t, f - 1) < 0 && Sample16(t, f) >= 0) periodStarts.push_back(f);
    ASSERT_EQ(periodStarts.size(), 43u);
    EXPECT_NEAR(static_cast<double>(periodStarts.back()), 9381.8, 1.0);

    t.PlayADSR();
    // Reads the image as PlayADSR has just rendered it. The windows below lie inside one phase
    // each: of the 9600 frames, the attack ends near 960, the decay near 3360, and the release
    // starts near 6720.
    const auto peak = [&](std::size_t from, std::size_t to) {
        int most = 0;
        for (std::size_t f = from; f < to; ++f)
            most = std::max(most, std::abs(int{Sample16(t, f)}));
        return most;
    };
    EXPECT_LT(peak(0, 100), 3300) << "the attack starts from silence";
    EXPECT_GE(peak(1000, 1400), 32700) << "the hold is at full level";
    EXPECT_NEAR(peak(4000, 5000), 16383, 60) << "the sustain is at half level";
    EXPECT_LT(peak(9400, 9600), 1200) << "the release fades out";

    for (int i = 0; i < 8; ++i) {
        auto slot = static_cast<TTGAMLevel>(i);
        EXPECT_EQ(t.PartialAmplitude(slot), 0);
        EXPECT_EQ(t.PartialFrequency(slot), static_cast<float>(i + 1) / 2.0f) << "multiples";
    }
}

TEST_F(ComponentFixture, RangesClampSilentlyWhileRunning) {
    TToneGen t{sound.Output()};
    struct Row {
        // Setters take int while getters return 16 bits, so the clamp has to come before the
        // narrowing: 70000 cut to 16 bits would be 4464, a value inside the range that no later
        // check could catch.
        void (TToneGen::*set)(int);
        std::int16_t (TToneGen::*get)() const;
        int written;
        int stored;
    };
    const Row rows[] = {
        {&TToneGen::SetFrequency, &TToneGen::Frequency, 19, 20},
        {&TToneGen::SetFrequency, &TToneGen::Frequency, 0, 20},
        {&TToneGen::SetFrequency, &TToneGen::Frequency, 70000, 20000}, // no 16-bit wrap
        {&TToneGen::SetFrequency, &TToneGen::Frequency, 20000, 20000},
        {&TToneGen::SetDuration, &TToneGen::Duration, 9, 10},
        {&TToneGen::SetDuration, &TToneGen::Duration, 32767, 32767},
        {&TToneGen::SetAttack, &TToneGen::Attack, -1, 0},
        {&TToneGen::SetHold, &TToneGen::Hold, 101, 100},
        {&TToneGen::SetDecay, &TToneGen::Decay, -5, 0},
        {&TToneGen::SetSustain, &TToneGen::Sustain, 200, 100},
        {&TToneGen::SetRelease, &TToneGen::Release, 101, 100},
        {&TToneGen::SetLeftVolume, &TToneGen::LeftVolume, -1, 0},
        {&TToneGen::SetRightVolume, &TToneGen::RightVolume, 101, 100},
        {&TToneGen::SetAMAmplitude, &TToneGen::AMAmplitude, 150, 100},
    };
    for (const Row& r : rows) {
        (t.*r.set)(r.written);
        EXPECT_EQ((t.*r.get)(), r.stored) << r.written;
    }
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(ComponentFixture, DesignerShowsTheRangeMessageForEachClampedWrite) {
    TToneGen t{sound.Output()};
    t.SetDesigning(true);
    t.SetFrequency(19);
    t.SetDuration(9);
    t.SetAttack(101);
    t.SetFrequency(500); // in range: no message
    const std::vector<std::string> expected = {"Value must be between 20 and 20000",
                                               "Value must be between 10 and 32767",
                                               "Value must be between 0 and 100"};
    EXPECT_EQ(messages.texts, expected);
}

TEST_F(ComponentFixture, EachToneSettingIsHeardAtTheNextPlay) {
    TToneGen t{sound.Output()};
    const auto heard = [&](void (TToneGen::*play)()) { return HeardOnce(sound, t, play); };
    struct Write {
        const char* name;
        std::function<void()> write;
    };
    // Each changes the tone itself, so both plays sound different afterwards.
    const Write toneWrites[] = {
        {"duration", [&] { t.SetDuration(200); }},
        {"waveform", [&] { t.SetWaveform(tgSquare); }},
        {"resolution", [&] { t.SetResolution(tg8Bit); }},
        {"quality", [&] { t.SetQuality(tgLoQ); }},
        {"stereo", [&] { t.SetStereo(true); }},
        {"AM amplitude", [&] { t.SetAMAmplitude(50); }},
        {"AM waveform", [&] { t.SetAMWaveform(tgSquare); }},
        {"AM frequency", [&] { t.SetAMFrequency(2.0f); }},
        {"AM multiplier off", [&] { t.SetAMUseMultiplier(false); }},
        {"AM reset", [&] { t.ResetAM(); }},
        {"AM parameter", [&] { t.SetAMParameter(tgAMLevel3, 30, 8.0f, tgSine); }},
        {"frequency", [&] { t.SetFrequency(600); }},
    };
    for (const Write& w : toneWrites) {
        // Both baselines are taken afresh for each row, after the writes of earlier rows. The
        // comparison covers rate, channels and bits as well as samples, which is how stereo shows,
        // as just the left channel is decoded.
        const HeardSound plain = heard(&TToneGen::Play), shaped = heard(&TToneGen::PlayADSR);
        w.write();
        EXPECT_NE(heard(&TToneGen::Play), plain) << w.name;
        EXPECT_NE(heard(&TToneGen::PlayADSR), shaped) << w.name;
    }
    // The envelope shapes only the enveloped play, even right after one.
    const HeardSound plain = heard(&TToneGen::Play), shaped = heard(&TToneGen::PlayADSR);
    t.SetAttack(40);
    EXPECT_NE(heard(&TToneGen::PlayADSR), shaped);
    EXPECT_EQ(heard(&TToneGen::Play), plain);
    // How a tone is played is not the tone.
    const HeardSound before = heard(&TToneGen::Play);
    // Flags and volume are recorded beside the heard sound, so the comparison fails if one of
    // these writes changes the image itself.
    t.SetAsync(false);
    t.SetLoop(true);
    t.SetLeftVolume(50);
    EXPECT_EQ(heard(&TToneGen::Play), before);
}

TEST_F(ComponentFixture, AMViewShowsTheSelectedSlot) {
    TToneGen t{sound.Output()};
    // Selecting a slot copies its values into the AM properties, and writing a property then
    // changes the selected slot.
    t.SetAMLevel(tgAMLevel2);
    t.SetAMAmplitude(30);
    EXPECT_EQ(t.PartialAmplitude(tgAMLevel2), 30);
    t.SetAMLevel(tgAMLevel3);
    EXPECT_EQ(t.AMAmplitude(), 0);
    EXPECT_EQ(t.AMFrequency(), 1.5f);
    t.SetAMLevel(tgAMLevel2);
    EXPECT_EQ(t.AMAmplitude(), 30);

    t.SetAMLevel(tgAMLevel1);
    // SetAMParameter writes the slot directly, past the view and its clamp, even when that slot is
    // the one selected. Slot and view now differ until the slot is selected again.
    t.SetAMParameter(tgAMLevel1, 150, 2.0f, tgSquare);
    EXPECT_EQ(t.PartialAmplitude(tgAMLevel1), 150) << "stored unclamped";
    EXPECT_EQ(t.AMAmplitude(), 0) << "the view keeps its old value";
    t.SetAMLevel(tgAMLevel1);
    EXPECT_EQ(t.PartialAmplitude(tgAMLevel1), 100) << "rewriting the view clamps the slot";
    EXPECT_EQ(t.AMWaveform(), tgSquare);

    // The view now holds 7.0 and 100. ResetAM restores the slots to their starting values, so slot
    // 1 goes back to 0.5 and 0 while the view stays.
    t.SetAMFrequency(7.0f);
    t.ResetAM();
    EXPECT_EQ(t.PartialFrequency(tgAMLevel1), 0.5f);
    EXPECT_EQ(t.PartialAmplitude(tgAMLevel1), 0);
    EXPECT_EQ(t.AMFrequency(), 7.0f) << "ResetAM leaves the view";
    EXPECT_EQ(t.AMAmplitude(), 100);
}

// Builds the expected bytes by hand instead of from floats, so that a changed layout is noticed.
// Four bytes of count come first, then eight records of 12 bytes with the frequency in the last
// four: 4 + 8 * 12 = 100 bytes. The count is the index of the last record, 7 for eight records, as
// ReadAMArrayCounts shows.
std::vector<std::uint8_t> ToneGen1AMArray() {
    std::vector<std::uint8_t> bytes = {0x07, 0, 0, 0};
    const std::uint8_t frequencies[8][4] = {
        {0, 0, 0, 0x3F},    {0, 0, 0x80, 0x3F}, {0, 0, 0xC0, 0x3F}, {0, 0, 0, 0x40},
        {0, 0, 0x20, 0x40}, {0, 0, 0x40, 0x40}, {0, 0, 0x60, 0x40}, {0, 0, 0x80, 0x40}};
    for (const auto& f : frequencies) {
        bytes.insert(bytes.end(), 8, 0);
        bytes.insert(bytes.end(), f, f + 4);
    }
    return bytes;
}

TEST_F(ComponentFixture, AMArrayDataIsToneGen1sStoredFormByteForByte) {
    TToneGen t{sound.Output()};
    platform::TMemoryStream stream;
    t.WriteAMArray(stream);
    EXPECT_EQ(stream.Bytes(), ToneGen1AMArray());
}

TEST_F(ComponentFixture, ReadAMArrayCounts) {
    TToneGen source{sound.Output()};
    // -3 lies outside the range a property write allows, and shows that records are clamped
    // neither on writing nor on reading.
    source.SetAMParameter(tgAMLevel1, -3, 1.25f, tgTriangle);
    source.SetAMParameter(tgAMLevel8, 77, 9.5f, tgNoise);
    platform::TMemoryStream written;
    source.WriteAMArray(written);

    TToneGen all{sound.Output()};
    platform::TMemoryStream full(written.Bytes());
    all.ReadAMArray(full);
    EXPECT_EQ(all.PartialAmplitude(tgAMLevel1), -3);
    EXPECT_EQ(all.PartialWaveform(tgAMLevel1), tgTriangle);
    EXPECT_EQ(all.PartialFrequency(tgAMLevel8), 9.5f);
    EXPECT_EQ(all.PartialWaveform(tgAMLevel8), tgNoise);

    // Replaces the leading count and leaves all eight records in place, so the count alone decides
    // what gets read.
    auto withCount = [&](std::int32_t count) {
        std::vector<std::uint8_t> bytes = written.Bytes();
        std::memcpy(bytes.data(), &count, 4);
        return bytes;
    };
    TToneGen one{sound.Output()};
    // Slot 8 gets a mark of its own first; a count of 0 reads one record, so the mark has to
    // survive.
    one.SetAMParameter(tgAMLevel8, 5, 5.0f, tgSquare);
    platform::TMemoryStream countZero(withCount(0));
    one.ReadAMArray(countZero);
    EXPECT_EQ(one.PartialAmplitude(tgAMLevel1), -3);
    EXPECT_EQ(one.PartialAmplitude(tgAMLevel8), 5) << "slots past the count stay";

    TToneGen none{sound.Output()};
    // -1 means no record at all, so slot 1 keeps its starting 0 and does not become -3.
    platform::TMemoryStream negative(withCount(-1));
    none.ReadAMArray(negative);
    EXPECT_EQ(none.PartialAmplitude(tgAMLevel1), 0);

    TToneGen many{sound.Output()};
    platform::TMemoryStream huge(withCount(0x7FFFFFFF));
    many.ReadAMArray(huge); // records past the eighth have no slot and are not read
    EXPECT_EQ(many.PartialFrequency(tgAMLevel8), 9.5f);
}

TEST_F(ComponentFixture, ShortAMArrayFailsWithAReadErrorKeepingTheRecordsRead) {
    TToneGen source{sound.Output()};
    source.SetAMParameter(tgAMLevel1, 42, 3.0f, tgSquare);
    source.SetAMParameter(tgAMLevel2, 43, 3.0f, tgSquare);
    platform::TMemoryStream written;
    source.WriteAMArray(written);
    // The 4-byte count, one full record of 12 bytes and half of the second: 22 bytes.
    std::vector<std::uint8_t> cut(written.Bytes().begin(), written.Bytes().begin() + 4 + 12 + 6);
    TToneGen t{sound.Output()};
    platform::TMemoryStream stream(cut);
    EXPECT_THROW(t.ReadAMArray(stream), platform::EReadError);
    EXPECT_EQ(t.PartialAmplitude(tgAMLevel1), 42);
    EXPECT_EQ(t.PartialAmplitude(tgAMLevel2), 0);
}

TEST_F(ComponentFixture, StreamingWritesChangedPropertiesInOrderThenAMArrayData) {
    TToneGen t{sound.Output()};
    t.SetName("ToneGen1");
    t.SetFrequency(800);
    t.SetDuration(1000);
    t.SetLoop(true);
    // Properties left at their defaults, such as LeftVolume, are omitted. The three AM view
    // properties are stored although the test did not write them, and AMArrayData follows last.
    const std::string expected = "object ToneGen1: TToneGen\n"
                                 "  Frequency = 800\n"
                                 "  Duration = 1000\n"
                                 "  Loop = True\n"
                                 "  AMAmplitude = 0\n"
                                 "  AMWaveform = tgSine\n"
                                 "  AMFrequency = 0.5\n"
                                 "  AMArrayData = {" +
                                 platform::BytesToHex(ToneGen1AMArray()) +
                                 "}\n"
                                 "end\n";
    EXPECT_EQ(platform::WriteComponent(t), expected);

    TToneGen loaded{sound.Output()};
    platform::ReadComponent(loaded, expected);
    EXPECT_EQ(loaded.Frequency(), 800);
    EXPECT_EQ(loaded.Duration(), 1000);
    EXPECT_TRUE(loaded.Loop());
    EXPECT_FALSE(loaded.Loading());
}

// The stored form is a file format: a Portuguese desktop (decimal comma) must read and
// write exactly the text that the C locale does, or the program cannot even start there.
TEST_F(ComponentFixture, StoredFormIsTheSameTextInEveryLocale) {
    const std::string stored = "object T: TToneGen\n"
                               "  AMFrequency = 2.75\n"
                               "end\n";
    // Copied into a string, as the text setlocale returns may be overwritten by the next call.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    for (const char* locale : {"C", "pt_BR.UTF-8"}) {
        SCOPED_TRACE(locale);
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr)
            << "locale not generated on this machine";
        TToneGen t{sound.Output()};
        t.SetName("T");
        ASSERT_NO_THROW(platform::ReadComponent(t, stored));
        EXPECT_EQ(t.AMFrequency(), 2.75f);
        const std::string written = platform::WriteComponent(t);
        EXPECT_NE(written.find("  AMFrequency = 2.75\n"), std::string::npos) << written;
        EXPECT_EQ(written.find(','), std::string::npos) << written;
    }
    std::setlocale(LC_ALL, previous.c_str());
}

TEST_F(ComponentFixture, StoredVolumesReachTheDeviceWhileLoadingAndBadValuesFail) {
    TToneGen t{sound.Output()};
    sound.volumeWrites.clear();
    platform::ReadComponent(t, "object T: TToneGen\n  LeftVolume = 0\nend\n");
    ASSERT_EQ(sound.volumeWrites.size(), 1u);
    EXPECT_EQ(sound.volumeWrites[0], 0xFFFF0000u);
    EXPECT_THROW(platform::ReadComponent(t, "object T: TToneGen\n  Frequency = abc\nend\n"),
                 platform::EReadError);
    EXPECT_THROW(platform::ReadComponent(t, "object T: TToneGen\n  Nonsense = 1\nend\n"),
                 platform::EReadError);
    EXPECT_THROW(platform::ReadComponent(t, "object T: TToneGen\n  AMArrayData = {0700}\nend\n"),
                 platform::EReadError);
    // The three failed reads must also leave the loading state.
    EXPECT_FALSE(t.Loading());
}

TEST_F(ComponentFixture, OwnerDestroysWhatItOwns) {
    auto* owner = new platform::TComponent(nullptr);
    new TToneGen(sound.Output(), owner);
    new TToneGen(sound.Output(), owner);
    // The count is shared by the whole class, so it is 2 here because the components of earlier
    // tests were destroyed at their end.
    EXPECT_EQ(TToneGen::ToneGenInstances(), 2);
    delete owner;
    EXPECT_EQ(TToneGen::ToneGenInstances(), 0);
}

} // namespace
