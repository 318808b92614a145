// SPDX-License-Identifier: MIT
#include "platform/sound/VolumeRecord.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::VolumeRecord;

constexpr const char* App = "org.example.App";

std::string Contents(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct VolumeRecordFixture : ::testing::Test {
    fs::path root = fs::temp_directory_path() / ("quivel-volume-" + std::to_string(::getpid()));
    fs::path folder = root / "runtime";
    VolumeRecordFixture() {
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all);
    }
    ~VolumeRecordFixture() override { fs::remove_all(root); }
    fs::path File() const { return folder / (std::string(App) + ".volume"); }
    fs::path Temporary() const {
        return fs::path(File().string() + "." + std::to_string(::getpid()));
    }
    // A file outside the folder that the program must never write.
    fs::path Victim() const {
        const fs::path victim = root / "victim";
        std::ofstream(victim) << "precious";
        return victim;
    }
    std::size_t Entries() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(folder), fs::directory_iterator{}));
    }
};

// The first instance's find is the user's volume; whatever a later instance, or the start
// after a kill, finds on its stream (the full volume of a run that could not give the
// user's back) must not replace it.
TEST_F(VolumeRecordFixture, TheFirstVolumeFoundIsKeptUntilRemoved) {
    const VolumeRecord record(folder.string(), App);
    EXPECT_EQ(record.Read(), std::nullopt);
    EXPECT_EQ(record.KeepFirst(0x66666666u), 0x66666666u);
    EXPECT_EQ(Contents(File()), "66666666\n");
    EXPECT_EQ(record.KeepFirst(0xFFFFFFFFu), 0x66666666u) << "a second instance finds full volume";
    EXPECT_EQ(VolumeRecord(folder.string(), App).Read(), 0x66666666u);
    record.Remove();
    EXPECT_EQ(record.KeepFirst(0x12345678u), 0x12345678u);
    EXPECT_EQ(Entries(), 1u) << "no temporary file is left";
}

// Only the program's own format is trusted: a damaged record is replaced by the volume
// found, never read as some other volume.
TEST_F(VolumeRecordFixture, ARecordNotExactlyOursIsReplaced) {
    for (const char* text : {"6666", "66", "6666666\n", "66666666", "666666666\n", "6666666G\n",
                             "+6666666\n", "not a volume", ""}) {
        std::ofstream(File(), std::ios::trunc) << text;
        const VolumeRecord record(folder.string(), App);
        EXPECT_EQ(record.Read(), std::nullopt) << text;
        EXPECT_EQ(record.KeepFirst(0x0000FFFFu), 0x0000FFFFu) << text;
        EXPECT_EQ(record.Read(), 0x0000FFFFu) << text;
        EXPECT_EQ(Entries(), 1u);
    }
}

// What holds the record's name and is not a regular file is never opened so that it could
// block or be written through, and is left as it was, with one line on standard error.
TEST_F(VolumeRecordFixture, WhatIsNotARegularFileAtTheNameIsLeftAlone) {
    const fs::path victim = Victim();
    const auto plant = [&](const std::string& what) {
        fs::remove_all(File());
        if (what == "fifo") ::mkfifo(File().c_str(), 0600);
        if (what == "folder") fs::create_directory(File());
        if (what == "link") fs::create_symlink(victim, File());
        if (what == "socket") {
            const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", File().c_str());
            ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
            ::close(s);
        }
        return fs::symlink_status(File()).type();
    };
    for (const std::string what : {"fifo", "folder", "link", "socket"}) {
        const fs::file_type planted = plant(what);
        const VolumeRecord record(folder.string(), App);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(record.KeepFirst(0x66666666u), 0x66666666u) << what;
        EXPECT_EQ(record.Read(), std::nullopt) << what;
        record.Remove();
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << what << ": " << said;
        EXPECT_EQ(fs::symlink_status(File()).type(), planted) << what << " left as it was";
        EXPECT_FALSE(fs::exists(Temporary())) << what;
    }
    EXPECT_EQ(Contents(victim), "precious");
}

// A link planted at the temporary name is not followed: the file it names keeps its
// contents.
TEST_F(VolumeRecordFixture, ALinkAtTheTemporaryNameIsNotWrittenThrough) {
    const fs::path victim = Victim();
    fs::create_symlink(victim, Temporary());
    const VolumeRecord record(folder.string(), App);
    EXPECT_EQ(record.KeepFirst(0x66666666u), 0x66666666u);
    EXPECT_EQ(Contents(victim), "precious");
    EXPECT_TRUE(fs::is_symlink(Temporary())) << "someone else's link is left alone";
}

// A folder that others can write to, or that is a link, takes no record.
TEST_F(VolumeRecordFixture, OnlyAFolderClosedToOthersTakesTheRecord) {
    const fs::path link = root / "link";
    fs::create_symlink(folder, link);
    const VolumeRecord throughLink(link.string(), App);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(throughLink.KeepFirst(0x66666666u), 0x66666666u);
    fs::permissions(folder, fs::perms::all);
    const VolumeRecord open(folder.string(), App);
    EXPECT_EQ(open.KeepFirst(0x66666666u), 0x66666666u);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("cannot be given back"),
              std::string::npos);
    EXPECT_EQ(Entries(), 0u);
    EXPECT_EQ(VolumeRecord("", App).KeepFirst(7u), 7u);
}

// Root running with another user's runtime folder (su without -): the folder is not
// root's, so nothing in it is written, whatever that user planted there.
TEST_F(VolumeRecordFixture, RootWritesNothingInAnotherUsersFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    const fs::path victim = Victim();
    fs::create_symlink(victim, Temporary());
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::lchown(Temporary().c_str(), 65534, 65534), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(VolumeRecord(folder.string(), App).KeepFirst(0x66666666u), 0x66666666u);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Contents(victim), "precious");
    EXPECT_FALSE(fs::exists(File()));
}

// Without a runtime folder the record goes to the user's state folder, made private,
// and only then.
TEST_F(VolumeRecordFixture, WithoutARuntimeFolderTheStateFolderKeepsTheRecord) {
    const fs::path state = root / "state";
    fs::create_directories(state);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedRuntime = runtime ? runtime : "";
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    EXPECT_EQ(VolumeRecord::ForSession(App).KeepFirst(0x12345678u), 0x12345678u);
    EXPECT_FALSE(fs::exists(state / "quivel")) << "the home is left alone while not needed";
    VolumeRecord::ForSession(App).Remove();
    ::unsetenv("XDG_RUNTIME_DIR");
    const VolumeRecord record = VolumeRecord::ForSession(App);
    EXPECT_EQ(record.KeepFirst(0x66666666u), 0x66666666u);
    EXPECT_EQ(VolumeRecord::ForSession(App).Read(), 0x66666666u) << "the next start finds it";
    EXPECT_EQ(Contents(state / "quivel" / (std::string(App) + ".volume")), "66666666\n");
    EXPECT_EQ(fs::status(state / "quivel").permissions(), fs::perms::owner_all);
    ::unsetenv("XDG_STATE_HOME");
    if (runtime) ::setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
}

} // namespace
