// SPDX-License-Identifier: MIT
#include "platform/sound/VolumeRecord.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct VolumeRecordFixture : ::testing::Test {
    fs::path folder = fs::temp_directory_path() / ("quivel-volume-" + std::to_string(::getpid()));
    VolumeRecordFixture() { fs::create_directories(folder); }
    ~VolumeRecordFixture() override { fs::remove_all(folder); }
    fs::path File() const { return folder / "org.example.App.volume"; }
};

// The first instance's find is the user's volume; whatever a later instance, or the start
// after a kill, finds on its stream (the full volume of a run that could not give the
// user's back) must not replace it.
TEST_F(VolumeRecordFixture, TheFirstVolumeFoundIsKeptUntilRemoved) {
    const platform::VolumeRecord record(folder.string(), "org.example.App");
    EXPECT_EQ(record.Read(), std::nullopt);
    EXPECT_EQ(record.KeepFirst(0x66666666u), 0x66666666u);
    EXPECT_EQ(record.KeepFirst(0xFFFFFFFFu), 0x66666666u) << "a second instance finds full volume";
    EXPECT_EQ(platform::VolumeRecord(folder.string(), "org.example.App").Read(), 0x66666666u);
    record.Remove();
    EXPECT_EQ(record.KeepFirst(0x12345678u), 0x12345678u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}), 1)
        << "no temporary file is left";
}

TEST_F(VolumeRecordFixture, AnUnreadableRecordIsReplacedAndNoFolderKeepsNothing) {
    std::ofstream(File()) << "not a volume";
    const platform::VolumeRecord record(folder.string(), "org.example.App");
    EXPECT_EQ(record.Read(), std::nullopt);
    EXPECT_EQ(record.KeepFirst(0x0000FFFFu), 0x0000FFFFu);
    EXPECT_EQ(record.Read(), 0x0000FFFFu);

    const platform::VolumeRecord nowhere("", "org.example.App");
    EXPECT_EQ(nowhere.KeepFirst(7u), 7u);
    EXPECT_EQ(nowhere.Read(), std::nullopt);
}

} // namespace
