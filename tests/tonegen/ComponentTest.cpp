// SPDX-License-Identifier: MIT
#include "tonegen/ToneGen.h"

#include "platform/MessageBox.h"
#include "support/RecordingSound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

struct Messages {
    std::vector<std::string> texts;
    Messages() {
        platform::InstallMessageBox([this](const std::string& text, const std::string& caption,
                                           unsigned style) {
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

TEST_F(ComponentFixture, FreshInstanceHasItsDefaults) {
    TToneGen t;
    EXPECT_EQ(t.Frequency(), 440);
    EXPECT_EQ(t.Duration(), 100);
    EXPECT_EQ(t.Waveform(), tgSine);
    EXPECT_EQ(t.Attack(), 10);
    EXPECT_EQ(t.Hold(), 5);
    EXPECT_EQ(t.Decay(), 20);
    EXPECT_EQ(t.Sustain(), 50);
    EXPECT_EQ(t.Release(), 30);
    EXPECT_TRUE(t.Async());
    EXPECT_FALSE(t.Loop());
    EXPECT_TRUE(t.AMUseMultiplier());
    EXPECT_EQ(t.Octave(), 4);
    EXPECT_TRUE(t.Dirty() && t.ADSRStale() && t.PlainStale() && t.Idle());
    EXPECT_EQ(t.GetDataBuffer(), nullptr);
    EXPECT_EQ(t.AMFrequency(), 0.5f);
    for (int i = 0; i < 8; ++i) {
        auto slot = static_cast<TTGAMLevel>(i);
        EXPECT_EQ(t.SlotOctave(slot), 4);
        EXPECT_EQ(t.SlotAmplitude(slot), 0);
        EXPECT_EQ(t.SlotFrequency(slot), static_cast<float>(i + 1) / 2.0f);
    }
}

TEST_F(ComponentFixture, RangesClampSilentlyWhileRunning) {
    TToneGen t;
    struct Row {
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
    TToneGen t;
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

TEST_F(ComponentFixture, WritesSetTheirChangeFlags) {
    TToneGen t;
    ASSERT_TRUE(t.Render(false));
    EXPECT_FALSE(t.Dirty());
    t.SetAttack(10);
    EXPECT_TRUE(t.ADSRStale());
    EXPECT_FALSE(t.Dirty()) << "the envelope settings leave the raw tone valid";
    t.SetAsync(false);
    t.SetLoop(true);
    t.SetLeftVolume(50);
    EXPECT_FALSE(t.Dirty());
    t.SetFrequency(t.Frequency()); // the same value still invalidates
    EXPECT_TRUE(t.Dirty());
    for (auto write : std::initializer_list<std::function<void()>>{
             [&] { t.SetDuration(200); }, [&] { t.SetWaveform(tgSquare); },
             [&] { t.SetResolution(tg8Bit); }, [&] { t.SetQuality(tgLoQ); },
             [&] { t.SetStereo(true); }, [&] { t.SetAMLevel(tgAMLevel2); },
             [&] { t.SetAMAmplitude(5); }, [&] { t.SetAMWaveform(tgNoise); },
             [&] { t.SetAMFrequency(2.0f); }, [&] { t.SetAMUseMultiplier(false); },
             [&] { t.ResetAM(); }, [&] { t.SetAMParameter(tgAMLevel3, 1, 1.0f, tgSine); }}) {
        ASSERT_TRUE(t.Render(false));
        write();
        EXPECT_TRUE(t.Dirty());
    }
}

TEST_F(ComponentFixture, AMViewShowsTheSelectedSlot) {
    TToneGen t;
    t.SetAMLevel(tgAMLevel2);
    t.SetAMAmplitude(30);
    EXPECT_EQ(t.SlotAmplitude(tgAMLevel2), 30);
    t.SetAMLevel(tgAMLevel3);
    EXPECT_EQ(t.AMAmplitude(), 0);
    EXPECT_EQ(t.AMFrequency(), 1.5f);
    t.SetAMLevel(tgAMLevel2);
    EXPECT_EQ(t.AMAmplitude(), 30);

    t.SetAMLevel(tgAMLevel1);
    t.SetAMParameter(tgAMLevel1, 150, 2.0f, tgSquare);
    EXPECT_EQ(t.SlotAmplitude(tgAMLevel1), 150) << "stored unclamped";
    EXPECT_EQ(t.AMAmplitude(), 0) << "the view keeps its old value";
    t.SetAMLevel(tgAMLevel1);
    EXPECT_EQ(t.SlotAmplitude(tgAMLevel1), 100) << "rewriting the view clamps the slot";
    EXPECT_EQ(t.AMWaveform(), tgSquare);

    t.SetAMFrequency(7.0f);
    t.ResetAM();
    EXPECT_EQ(t.SlotFrequency(tgAMLevel1), 0.5f);
    EXPECT_EQ(t.SlotAmplitude(tgAMLevel1), 0);
    EXPECT_EQ(t.AMFrequency(), 7.0f) << "ResetAM leaves the view";
    EXPECT_EQ(t.AMAmplitude(), 100);
}

std::vector<std::uint8_t> ToneGen1AMArray() {
    std::vector<std::uint8_t> bytes = {0x07, 0, 0, 0};
    const std::uint8_t frequencies[8][4] = {{0, 0, 0, 0x3F}, {0, 0, 0x80, 0x3F}, {0, 0, 0xC0, 0x3F},
                                            {0, 0, 0, 0x40},  {0, 0, 0x20, 0x40}, {0, 0, 0x40, 0x40},
                                            {0, 0, 0x60, 0x40}, {0, 0, 0x80, 0x40}};
    for (const auto& f : frequencies) {
        bytes.insert(bytes.end(), 8, 0);
        bytes.insert(bytes.end(), f, f + 4);
    }
    return bytes;
}

TEST_F(ComponentFixture, AMArrayDataIsTheWorkedExampleByteForByte) {
    TToneGen t;
    platform::TMemoryStream stream;
    t.WriteAMArray(stream);
    EXPECT_EQ(stream.Bytes(), ToneGen1AMArray());
}

TEST_F(ComponentFixture, ReadAMArrayCounts) {
    TToneGen source;
    source.SetAMParameter(tgAMLevel1, -3, 1.25f, tgTriangle);
    source.SetAMParameter(tgAMLevel8, 77, 9.5f, tgNoise);
    platform::TMemoryStream written;
    source.WriteAMArray(written);

    TToneGen all;
    platform::TMemoryStream full(written.Bytes());
    all.ReadAMArray(full);
    EXPECT_EQ(all.SlotAmplitude(tgAMLevel1), -3);
    EXPECT_EQ(all.SlotWaveform(tgAMLevel1), tgTriangle);
    EXPECT_EQ(all.SlotFrequency(tgAMLevel8), 9.5f);
    EXPECT_EQ(all.SlotWaveform(tgAMLevel8), tgNoise);

    auto withCount = [&](std::int32_t count) {
        std::vector<std::uint8_t> bytes = written.Bytes();
        std::memcpy(bytes.data(), &count, 4);
        return bytes;
    };
    TToneGen one;
    one.SetAMParameter(tgAMLevel8, 5, 5.0f, tgSquare);
    platform::TMemoryStream countZero(withCount(0));
    one.ReadAMArray(countZero);
    EXPECT_EQ(one.SlotAmplitude(tgAMLevel1), -3);
    EXPECT_EQ(one.SlotAmplitude(tgAMLevel8), 5) << "slots past the count stay";

    TToneGen none;
    platform::TMemoryStream negative(withCount(-1));
    none.ReadAMArray(negative);
    EXPECT_EQ(none.SlotAmplitude(tgAMLevel1), 0);

    TToneGen many;
    platform::TMemoryStream huge(withCount(0x7FFFFFFF));
    many.ReadAMArray(huge); // records past the eighth have no slot and are not read
    EXPECT_EQ(many.SlotFrequency(tgAMLevel8), 9.5f);
}

TEST_F(ComponentFixture, ShortAMArrayFailsWithAReadErrorKeepingTheRecordsRead) {
    TToneGen source;
    source.SetAMParameter(tgAMLevel1, 42, 3.0f, tgSquare);
    source.SetAMParameter(tgAMLevel2, 43, 3.0f, tgSquare);
    platform::TMemoryStream written;
    source.WriteAMArray(written);
    std::vector<std::uint8_t> cut(written.Bytes().begin(), written.Bytes().begin() + 4 + 12 + 6);
    TToneGen t;
    platform::TMemoryStream stream(cut);
    EXPECT_THROW(t.ReadAMArray(stream), platform::EReadError);
    EXPECT_EQ(t.SlotAmplitude(tgAMLevel1), 42);
    EXPECT_EQ(t.SlotAmplitude(tgAMLevel2), 0);
}

TEST_F(ComponentFixture, StreamingWritesChangedPropertiesInOrderThenAMArrayData) {
    TToneGen t;
    t.SetName("ToneGen1");
    t.SetFrequency(800);
    t.SetDuration(1000);
    t.SetLoop(true);
    const std::string expected = "object ToneGen1: TToneGen\n"
                                 "  Frequency = 800\n"
                                 "  Duration = 1000\n"
                                 "  Loop = True\n"
                                 "  AMAmplitude = 0\n"
                                 "  AMWaveform = tgSine\n"
                                 "  AMFrequency = 0.5\n"
                                 "  AMArrayData = {" +
                                 platform::BytesToHex(ToneGen1AMArray()) + "}\n"
                                 "end\n";
    EXPECT_EQ(platform::WriteComponent(t), expected);

    TToneGen loaded;
    platform::ReadComponent(loaded, expected);
    EXPECT_EQ(loaded.Frequency(), 800);
    EXPECT_EQ(loaded.Duration(), 1000);
    EXPECT_TRUE(loaded.Loop());
    EXPECT_FALSE(loaded.Loading());
}

TEST_F(ComponentFixture, StoredVolumesReachTheDeviceWhileLoadingAndBadValuesFail) {
    TToneGen t;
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
    EXPECT_FALSE(t.Loading());
}

TEST_F(ComponentFixture, OwnerDestroysWhatItOwns) {
    auto* owner = new platform::TComponent(nullptr);
    new TToneGen(owner);
    new TToneGen(owner);
    EXPECT_EQ(TToneGen::ToneGenInstances(), 2);
    delete owner;
    EXPECT_EQ(TToneGen::ToneGenInstances(), 0);
}

} // namespace
