// SPDX-License-Identifier: MIT
#include "TestImage.h"
#include "support/RecordingSound.h"

#include <gtest/gtest.h>

using namespace tonegen;

namespace {

// Drives a tone generator against a recording sound device and checks what reaches the device: the
// images played, the play flags and the volume words. Each test gets a fresh device from the
// fixture, while the instance count and the saved device volume are static in TToneGen and shared
// by its instances. Tests clear the recorded calls or volume writes just before the step they
// examine, because constructing a generator can already write to the device.
struct PlaybackFixture : ::testing::Test {
    RecordingSound sound;
};

TEST_F(PlaybackFixture, EachPlaySoundsItsOwnKindOfToneWhateverCameBefore) {
    TToneGen t{sound.Output()};
    const auto heard = [&](void (TToneGen::*play)()) { return HeardOnce(sound, t, play); };
    const HeardSound plain = heard(&TToneGen::Play);
    EXPECT_FALSE(plain.RisesFromSilence());
    EXPECT_NEAR(plain.Hertz(), 440, 10);
    EXPECT_NEAR(plain.Milliseconds(), 100, 0.1);
    EXPECT_EQ(heard(&TToneGen::Play), plain);
    t.SetRelease(5);
    EXPECT_EQ(heard(&TToneGen::Play), plain) << "the envelope does not shape a plain play";
    const HeardSound shaped = heard(&TToneGen::PlayADSR);
    EXPECT_TRUE(shaped.RisesFromSilence());
    // The tone lasts about 100 ms, so the last millisecond lies inside the 5 ms release while 50
    // to 60 ms lies in the sustained part.
    EXPECT_LT(shaped.PeakBetween(99, 100), shaped.PeakBetween(50, 60) / 4)
        << "the release fades the sustained level out";
    EXPECT_EQ(heard(&TToneGen::PlayADSR), shaped);
    EXPECT_EQ(heard(&TToneGen::Play), plain) << "after an enveloped play, the plain tone again";
    EXPECT_EQ(heard(&TToneGen::PlayADSR), shaped) << "and after a plain one, the enveloped";
    // The last render was an enveloped one at 440 Hz, so this play has to pick up both the new
    // frequency and the plain shape.
    t.SetFrequency(500);
    EXPECT_NEAR(heard(&TToneGen::Play).Hertz(), 500, 10);
}

TEST_F(PlaybackFixture, PlayFlagsAndWhenAVolumeAppliesFollowLoopAndAsync) {
    struct Row {
        bool loop, async;
        std::uint32_t flags;
        bool endedAfterPlay;
    };
    // The value 4 is present in each row, async adds 1, and loop adds 8 and also brings the 1 with
    // it: 4 + 1 + 8 = 13 whether or not async is set. Only the row with neither has finished
    // sounding when Play returns.
    const Row rows[] = {{true, false, 13, false},
                        {true, true, 13, false},
                        {false, true, 5, false},
                        {false, false, 4, true}};
    for (const Row& r : rows) {
        TToneGen t{sound.Output()};
        t.SetLoop(r.loop);
        t.SetAsync(r.async);
        sound.calls.clear();
        t.Play();
        ASSERT_EQ(sound.Plays().size(), 1u);
        EXPECT_EQ(sound.Plays()[0].flags, r.flags);
        EXPECT_EQ(sound.Plays()[0].image, t.GetDataBuffer());
        // A stop is recorded as a call with a null image, and it has to be the one directly before
        // the play.
        EXPECT_EQ(sound.calls[sound.calls.size() - 2].image, nullptr) << "stopped before playing";
        // While a play may still sound, a new volume waits for the next play; once it has
        // ended or been stopped, the device takes it at once.
        sound.volumeWrites.clear();
        t.SetLeftVolume(40);
        EXPECT_EQ(sound.volumeWrites.empty(), !r.endedAfterPlay);
        t.Stop();
        t.SetLeftVolume(60);
        EXPECT_FALSE(sound.volumeWrites.empty());
    }
}

TEST_F(PlaybackFixture, VolumeWords) {
    TToneGen t{sound.Output()};
    struct Row {
        int left, right;
        std::uint32_t word;
    };
    // The left level fills the low 16 bits and the right level the high 16, each as percent *
    // 65535 / 100 truncated. For 25 and 75 that is 16383 (0x3FFF) and 49151 (0xBFFF), giving
    // 0xBFFF3FFF.
    const Row rows[] = {
        {100, 100, 0xFFFFFFFF}, {100, 50, 0x7FFFFFFF}, {0, 100, 0xFFFF0000}, {25, 75, 0xBFFF3FFF}};
    for (const Row& r : rows) {
        t.SetLeftVolume(r.left);
        t.SetRightVolume(r.right);
        sound.volumeWrites.clear();
        t.PresetVolume();
        ASSERT_EQ(sound.volumeWrites.size(), 1u);
        EXPECT_EQ(sound.volumeWrites[0], r.word);
    }
}

TEST_F(PlaybackFixture, VolumeWritesWaitWhileALoopedPlayRuns) {
    TToneGen t{sound.Output()};
    t.SetLoop(true);
    t.Play();
    sound.volumeWrites.clear();
    t.SetLeftVolume(0);
    EXPECT_TRUE(sound.volumeWrites.empty());
    // An explicit preset goes through even during the loop and carries the left level that was
    // held back.
    t.PresetVolume();
    ASSERT_EQ(sound.volumeWrites.size(), 1u);
    EXPECT_EQ(sound.volumeWrites[0], 0xFFFF0000u);
    t.Stop();
    t.SetRightVolume(0);
    ASSERT_EQ(sound.volumeWrites.size(), 2u);
    // The right channel alone was changed here; the word is 0 because the left level is still 0
    // from before.
    EXPECT_EQ(sound.volumeWrites[1], 0u);
}

TEST_F(PlaybackFixture, DeviceVolumeIsSavedByTheFirstAndRestoredByTheLastInstance) {
    sound.deviceVolume = 0x11112222;
    auto first = std::make_unique<TToneGen>(sound.Output());
    EXPECT_EQ(TToneGen::SavedWaveVolume(), 0x11112222u);
    EXPECT_EQ(sound.deviceVolume, 0xFFFFFFFFu) << "full volume while running";
    auto second = std::make_unique<TToneGen>(sound.Output());
    sound.volumeWrites.clear();
    // Another instance is still alive, so the device must keep its running volume; restoring now
    // would change the level under that instance.
    first.reset();
    EXPECT_TRUE(sound.volumeWrites.empty());
    second.reset();
    ASSERT_EQ(sound.volumeWrites.size(), 1u);
    EXPECT_EQ(sound.volumeWrites[0], 0x11112222u);
}

TEST_F(PlaybackFixture, MonoDeviceLevelIsSavedOnBothChannels) {
    sound.support = 0;
    // Only the low word holds a level here; it is copied into the high word, so 0x8000 is saved as
    // 0x80008000.
    sound.deviceVolume = 0x8000;
    TToneGen t{sound.Output()};
    EXPECT_EQ(TToneGen::SavedWaveVolume(), 0x80008000u);
}

TEST_F(PlaybackFixture, DesignedInstancesLeaveTheDeviceAlone) {
    platform::TComponent designer(nullptr);
    designer.SetDesigning(true);
    sound.volumeWrites.clear();
    auto* t = new TToneGen(sound.Output(), &designer);
    // A designed instance still counts, although it neither sets nor restores the volume. The
    // count is static, so this also needs earlier tests to have destroyed their generators.
    EXPECT_EQ(TToneGen::ToneGenInstances(), 1);
    delete t;
    EXPECT_TRUE(sound.volumeWrites.empty());
}

TEST_F(PlaybackFixture, PrepareRendersWithoutPlaying) {
    TToneGen t{sound.Output()};
    sound.calls.clear();
    EXPECT_TRUE(t.PrepareADSR());
    EXPECT_TRUE(sound.Plays().empty());
    // The image handed out (to export, to a caller's own player) holds the prepared tone.
    EXPECT_TRUE(Hear(t.GetDataBuffer()).RisesFromSilence());
    // Both kinds of preparation fill the buffer that GetDataBuffer returns, so the pointer is
    // fetched again after each one.
    EXPECT_TRUE(t.Prepare());
    EXPECT_TRUE(sound.Plays().empty());
    EXPECT_FALSE(Hear(t.GetDataBuffer()).RisesFromSilence());
}

} // namespace
