// SPDX-License-Identifier: MIT
// Exporting the image when the disk fails: a full filesystem and a write that takes
// nothing. This suite has a binary of its own, since it stands in for the C library's write.
#include "support/RecordingSound.h"
#include "tonegen/ToneGen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
std::atomic<bool> writesTakeNothing{false};
}

// Every write of this process comes here: the real one, unless a test makes the disk take
// nothing.
extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
    if (writesTakeNothing.load() && fd > 2) return 0;
    return syscall(SYS_write, fd, buffer, count);
}

namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename());
    return names;
}

struct ExportFixture : ::testing::Test {
    RecordingSound sound;
    TToneGen tone{sound.Output()};
    fs::path dir = fs::temp_directory_path() / ("quivel-export-" + std::to_string(::getpid()));
    fs::path file = dir / "tone.wav";
    const std::string earlier = std::string(1000, 'w'); // a good earlier export

    ExportFixture() {
        fs::create_directories(dir);
        tone.SetDuration(1000); // 192076 bytes
        tone.Prepare();
    }
    ~ExportFixture() override {
        writesTakeNothing = false;
        ::umount(dir.c_str());
        fs::remove_all(dir);
    }
    void WriteEarlierFile() { std::ofstream(file, std::ios::binary) << earlier; }
};

TEST_F(ExportFixture, AWriteThatTakesNothingFailsAndKeepsTheEarlierFile) {
    WriteEarlierFile();
    writesTakeNothing = true;
    EXPECT_FALSE(tone.ExportFile(file.string()));
    writesTakeNothing = false;
    EXPECT_EQ(Contents(file), earlier);
    EXPECT_EQ(Names(dir), std::vector<std::string>{"tone.wav"}) << "no partial file left";
}

TEST_F(ExportFixture, AFullFilesystemFailsAndKeepsTheEarlierFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small filesystem needs root";
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    WriteEarlierFile();
    ASSERT_GT(tone.DataSize(), 64 * 1024) << "the image must not fit";
    EXPECT_FALSE(tone.ExportFile(file.string()));
    EXPECT_EQ(Contents(file), earlier);
    EXPECT_EQ(Names(dir), std::vector<std::string>{"tone.wav"}) << "no partial file left";

    // Once there is room, the same export replaces the file whole.
    fs::remove(file);
    tone.SetDuration(100); // 19276 bytes
    tone.Prepare();
    ASSERT_TRUE(tone.ExportFile(file.string()));
    EXPECT_EQ(Contents(file), std::string(reinterpret_cast<const char*>(tone.GetDataBuffer()),
                                          static_cast<std::size_t>(tone.DataSize())));
}

TEST_F(ExportFixture, ReplacesTheTargetWholeAndKeepsItsMode) {
    WriteEarlierFile();
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(tone.ExportFile(file.string()));
    EXPECT_EQ(fs::file_size(file), static_cast<std::uintmax_t>(tone.DataSize()));
    EXPECT_EQ(fs::status(file).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Names(dir), std::vector<std::string>{"tone.wav"});

    // Through a link, the file it points at is replaced and the link stays.
    const fs::path link = dir / "link.wav";
    fs::create_symlink(file, link);
    ASSERT_TRUE(tone.ExportFile(link.string()));
    EXPECT_TRUE(fs::is_symlink(link));
}

} // namespace
