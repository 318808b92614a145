// SPDX-License-Identifier: MIT
// Exporting the image when the disk fails (a full filesystem, a write that takes nothing, a
// file-size limit) and over what the file system already holds: protected files, other
// users' files and folders, hard and symbolic links, the longest names. This suite has a
// binary of its own, since it stands in for the C library's write.
#include "support/RecordingSound.h"
#include "tonegen/ToneGen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace tonegen;

namespace {
// Drives TToneGen::ExportFile against real files and checks two promises: a successful export
// leaves the whole image under the target's name, and a failed one leaves the earlier file as it
// was, with no extra file beside it. The fixture renders an image and makes a temporary folder for
// it. Failures come from this flag, which makes the replaced write take nothing, from a small
// mounted tmpfs, from a file-size limit, and from owners, modes and links. Exports that need
// another user or a limit run in a forked child through ExportAs, and the parent inspects the
// files.
std::atomic<bool> writesTakeNothing{false};
}

// Every write of this process comes here: the real one, unless a test makes the disk take
// nothing.
extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
    // Descriptors up to 2 stay usable, so the test can still report while the flag is set. A
    // result of 0 is no error, and a caller that merely tried again would loop forever.
    if (writesTakeNothing.load() && fd > 2) return 0;
    // The raw system call avoids calling this function again, and it returns -1 with errno set
    // just as the library's write does.
    return syscall(SYS_write, fd, buffer, count);
}

namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Directory order is unspecified, so a caller that expects more than one name has to sort.
std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename());
    return names;
}

struct ExportFixture : ::testing::Test {
    RecordingSound sound;
    TToneGen tone{sound.Output()};
    // The process id keeps simultaneous runs apart. Tests within one process share the path, so
    // each has to leave it removed.
    fs::path dir = fs::temp_directory_path() / ("quivel-export-" + std::to_string(::getpid()));
    fs::path file = dir / "tone.wav";
    const std::string earlier = std::string(1000, 'w'); // a good earlier export

    ExportFixture() {
        fs::create_directories(dir);
        tone.SetDuration(1000); // 192076 bytes
        tone.Prepare();
    }
    ~ExportFixture() override {
        // Reset here as well, in case a test stops while the flag is set; it would otherwise break
        // the next test's writes.
        writesTakeNothing = false;
        ::umount(dir.c_str());
        // The unmount has to come first, because a mount point cannot be removed while something
        // is mounted on it. Where a test mounted nothing, its failure is of no account.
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
    // 0640 differs from the mode a new file gets under the usual umask of 022, so a replacement
    // that forgot the mode would show.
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
    // Renaming a new file over the link itself would have turned it into a regular file.
    EXPECT_TRUE(fs::is_symlink(link));
}

// The image as the exported file must hold it.
std::string Image(const TToneGen& tone) {
    return {reinterpret_cast<const char*>(tone.GetDataBuffer()),
            static_cast<std::size_t>(tone.DataSize())};
}

constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

// lchown acts on a link itself while chmod would follow it, so links get no mode. A failed
// assertion returns from this function alone; the calling row goes on.
void Own(const fs::path& path, uid_t uid, gid_t gid, mode_t mode) {
    ASSERT_EQ(::lchown(path.c_str(), uid, gid), 0) << path;
    if (!fs::is_symlink(path)) {
        ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
    }
}

// A child killed by a signal counts as neither exported nor survived.
struct Outcome {
    bool exported;
    bool survived; // the process was not ended by a signal
};

// Exports in a child process, as `user` and under `fileSizeLimit` when given, so that a
// signal or a changed identity cannot touch the test itself.
Outcome ExportAs(const TToneGen& tone, const fs::path& target, uid_t user, rlim_t fileSizeLimit) {
    // The child inherits the rendered image. It leaves through _exit, so no fixture destructor
    // runs there and removes the folder the parent still needs. Exit status 0 means exported and 1
    // refused; 3 and 4 mean that the limit or the user could not be set.
    const pid_t child = ::fork();
    if (child == 0) {
        if (fileSizeLimit != RLIM_INFINITY) {
            // Writing past this limit raises SIGXFSZ, which by default ends the process;
            // `survived` tells whether the export coped with it.
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
        }
        // Groups go first and the user id last: once root's user id is given up, the process may
        // no longer change its groups.
        if (user != ::geteuid() &&
            (::setgroups(0, nullptr) != 0 || ::setresgid(NoGroup, NoGroup, NoGroup) != 0 ||
             ::setresuid(user, user, user) != 0))
            ::_exit(4);
        ::_exit(tone.ExportFile(target.string()) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status)) return {false, false};
    EXPECT_LT(WEXITSTATUS(status), 2) << "the child could not set itself up";
    return {WEXITSTATUS(status) == 0, true};
}

// Each row: the file system before, who exports, and what the user finds after. Rows that
// change owners or act as another user need root, which CI has; elsewhere they are skipped.
TEST_F(ExportFixture, ExportKeepsWhatAPlainWriteWouldKeep) {
    // 255 bytes is the usual limit for one name, so a temporary name made by adding to this one
    // would be too long.
    const std::string name255 = std::string(251, 'n') + ".wav";
    struct Case {
        const char* what;
        std::function<void(const fs::path& folder)> before;
        fs::path target; // relative to the row's folder
        uid_t user;
        rlim_t fileSizeLimit;
        bool exported;
        std::function<void(const fs::path& folder, const std::string& image)> after;
        std::vector<std::string> newNames; // what the export adds to the folder
        bool needsRoot;
    };
    const std::string old = earlier;
    auto earlierFile = [old](const fs::path& path) {
        std::ofstream(path, std::ios::binary) << old;
    };
    auto holds = [](const fs::path& path, const std::string& want) {
        EXPECT_TRUE(Contents(path) == want) << path << " holds " << Contents(path).size()
                                            << " bytes, not the " << want.size() << " expected";
    };
    const Case cases[] = {
        {"a read-only earlier file is kept, as nobody",
         [&](const fs::path& f) {
             Own(f, Nobody, NoGroup, 0755);
             earlierFile(f / "tone.wav");
             // The folder belongs to nobody, so creating and renaming files there would work; the
             // file's own 0444 is what must stop the export.
             Own(f / "tone.wav", Nobody, NoGroup, 0444);
         },
         "tone.wav",
         Nobody,
         RLIM_INFINITY,
         false,
         [&](const fs::path& f, const std::string&) { holds(f / "tone.wav", old); },
         {},
         true},
        {"a file-size limit below the image fails and keeps the earlier file",
         [&](const fs::path& f) { earlierFile(f / "tone.wav"); },
         "tone.wav",
         ::geteuid(),
         64 * 1024,
         false,
         [&](const fs::path& f, const std::string&) { holds(f / "tone.wav", old); },
         {},
         false},
        {"a name of 255 bytes",
         [](const fs::path&) {},
         name255,
         ::geteuid(),
         RLIM_INFINITY,
         true,
         [&](const fs::path& f, const std::string& image) { holds(f / name255, image); },
         {name255},
         false},
        {"a writable file in a folder nobody may not write to, as nobody",
         [&](const fs::path& f) {
             earlierFile(f / "tone.wav");
             Own(f / "tone.wav", Nobody, NoGroup, 0644);
             // With the folder closed to nobody, no file can be created beside the target, so the
             // image has to go into the existing file.
             Own(f, 0, 0, 0755);
         },
         "tone.wav",
         Nobody,
         RLIM_INFINITY,
         true,
         [&](const fs::path& f, const std::string& image) { holds(f / "tone.wav", image); },
         {},
         true},
        {"another user's 0666 file in a sticky world-writable folder, as nobody",
         [&](const fs::path& f) {
             earlierFile(f / "tone.wav");
             Own(f / "tone.wav", 0, 0, 0666);
             // The sticky bit lets nobody create files here but not replace one of another user's,
             // so a rename onto the target fails while writing into it is allowed.
             Own(f, 0, 0, 01777);
         },
         "tone.wav",
         Nobody,
         RLIM_INFINITY,
         true,
         [&](const fs::path& f, const std::string& image) {
             holds(f / "tone.wav", image);
             struct stat st {};
             ::stat((f / "tone.wav").c_str(), &st);
             EXPECT_EQ(st.st_uid, 0u) << "still its owner's";
         },
         {},
         true},
        {"root over another user's file keeps the owner and mode",
         [&](const fs::path& f) {
             earlierFile(f / "tone.wav");
             // Files that root creates belong to root, so a plain replacement would change the
             // owner and group checked below.
             Own(f / "tone.wav", Nobody, NoGroup, 0640);
         },
         "tone.wav",
         0,
         RLIM_INFINITY,
         true,
         [&](const fs::path& f, const std::string& image) {
             holds(f / "tone.wav", image);
             struct stat st {};
             ::stat((f / "tone.wav").c_str(), &st);
             EXPECT_EQ(st.st_uid, Nobody);
             EXPECT_EQ(st.st_gid, NoGroup);
             EXPECT_EQ(st.st_mode & 07777, 0640u);
         },
         {},
         true},
        {"a hard link sees the new image under both names",
         [&](const fs::path& f) {
             earlierFile(f / "tone.wav");
             // Both names share one inode. Renaming a new file onto one would leave the old bytes
             // under the other.
             fs::create_hard_link(f / "tone.wav", f / "other-name.wav");
         },
         "tone.wav",
         ::geteuid(),
         RLIM_INFINITY,
         true,
         [&](const fs::path& f, const std::string& image) {
             holds(f / "tone.wav", image);
             holds(f / "other-name.wav", image);
         },
         {},
         false},
        {"a dangling symbolic link creates the file it names",
         [](const fs::path& f) { fs::create_symlink("named.wav", f / "link.wav"); },
         "link.wav",
         ::geteuid(),
         RLIM_INFINITY,
         true,
         [&](const fs::path& f, const std::string& image) {
             EXPECT_TRUE(fs::is_symlink(f / "link.wav"));
             // The link's relative target counts from the link's folder, so the new file appears
             // beside it.
             holds(f / "named.wav", image);
         },
         {"named.wav"},
         false},
        {"a file-size limit below the image, written in place (a hard link), keeps the "
         "earlier file",
         [&](const fs::path& f) {
             earlierFile(f / "tone.wav");
             // The second name calls for a write into the existing file. The limit stops that
             // write at 65536 bytes, by which time the 1000 old bytes would be gone unless the
             // export guards them.
             fs::create_hard_link(f / "tone.wav", f / "other-name.wav");
         },
         "tone.wav",
         ::geteuid(),
         64 * 1024,
         false,
         [&](const fs::path& f, const std::string&) {
             holds(f / "tone.wav", old);
             holds(f / "other-name.wav", old);
         },
         {},
         false},
        {"a file-size limit in a folder nobody may not write to, as nobody, keeps the "
         "earlier file",
         [&](const fs::path& f) {
             earlierFile(f / "tone.wav");
             Own(f / "tone.wav", Nobody, NoGroup, 0644);
             Own(f, 0, 0, 0755);
         },
         "tone.wav",
         Nobody,
         64 * 1024,
         false,
         [&](const fs::path& f, const std::string&) { holds(f / "tone.wav", old); },
         {},
         true},
        {"a loop of symbolic links fails as a plain write does",
         [](const fs::path& f) {
             fs::create_symlink("b.wav", f / "a.wav");
             // Following a.wav leads to b.wav and back, so no file is ever reached; neither link
             // may be replaced to make the export succeed.
             fs::create_symlink("a.wav", f / "b.wav");
         },
         "a.wav",
         ::geteuid(),
         RLIM_INFINITY,
         false,
         [](const fs::path& f, const std::string&) {
             EXPECT_TRUE(fs::is_symlink(f / "a.wav"));
             EXPECT_TRUE(fs::is_symlink(f / "b.wav"));
         },
         {},
         false},
        {"a missing folder",
         [](const fs::path&) {},
         "missing/tone.wav",
         ::geteuid(),
         RLIM_INFINITY,
         false,
         [](const fs::path&, const std::string&) {},
         {},
         false},
    };
    const std::string image = Image(tone);
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && ::geteuid() != 0) continue;
        const fs::path folder = dir / ("row" + std::to_string(row++));
        // `dir` is opened right after this, so that nobody can pass through it whatever the umask
        // was.
        fs::create_directories(folder);
        ::chmod(dir.c_str(), 0755);
        c.before(folder);
        // Taken after the row's set-up and before the export, so the difference is what the export
        // added. For the dangling link that is link.wav before, then link.wav and named.wav.
        const std::vector<std::string> namesBefore = Names(folder);
        const Outcome outcome = ExportAs(tone, folder / c.target, c.user, c.fileSizeLimit);
        EXPECT_TRUE(outcome.survived) << "a signal ended the export";
        EXPECT_EQ(outcome.exported, c.exported);
        c.after(folder, image);
        std::vector<std::string> names = Names(folder), expected = namesBefore;
        expected.insert(expected.end(), c.newNames.begin(), c.newNames.end());
        std::sort(names.begin(), names.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected) << "no temporary file is left beside the target";
        ::chmod(folder.c_str(), 0755);
    }
}

// Replacing a file keeps what the user attached to it: an access control list that lets
// another user write (the mode's group bits then show the list's mask), and a user
// attribute; the mode is never widened.
TEST_F(ExportFixture, ReplacingAFileKeepsItsAccessListAndAttributes) {
    WriteEarlierFile();
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // A POSIX access list as the kernel stores it: version 2, then (tag, permissions, id).
    struct Entry {
        // Two 16-bit values and one 32-bit value fill 8 bytes without padding, so the array can be
        // copied as it stands: 4 + 5 * 8 = 44 bytes in all.
        std::uint16_t tag, perm;
        std::uint32_t id;
    };
    constexpr std::uint32_t None = 0xFFFFFFFF;
    const Entry acl[] = {{0x01, 6, None},   // the owner: rw
                         {0x02, 6, Nobody}, // nobody: rw
                         {0x04, 4, None},   // the group: r
                         {0x10, 6, None},   // the mask: rw
                         {0x20, 0, None}};  // others: nothing
    std::string value(4, '\0');
    value[0] = 2;
    value.append(reinterpret_cast<const char*>(acl), sizeof acl);
    if (::setxattr(file.c_str(), "system.posix_acl_access", value.data(), value.size(), 0) != 0)
        GTEST_SKIP() << "no access control lists here: " << std::strerror(errno);
    const bool userAttributes = ::setxattr(file.c_str(), "user.xdg.origin.url", "x", 1, 0) == 0;
    // Read after the list is set, because its mask replaces the group bits: 0640 has become 0660
    // by now.
    struct stat before {};
    ::stat(file.c_str(), &before);

    ASSERT_TRUE(tone.ExportFile(file.string()));
    EXPECT_EQ(Contents(file), Image(tone));
    struct stat after {};
    ::stat(file.c_str(), &after);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777) << "the mode is not widened";
    // The buffer has the old list's size, so a longer list makes getxattr return -1 and fails the
    // check.
    std::string kept(value.size(), '\0');
    EXPECT_EQ(::getxattr(file.c_str(), "system.posix_acl_access", kept.data(), kept.size()),
              static_cast<ssize_t>(value.size()));
    EXPECT_EQ(kept, value);
    if (userAttributes) {
        char origin = 0;
        EXPECT_EQ(::getxattr(file.c_str(), "user.xdg.origin.url", &origin, 1), 1);
        EXPECT_EQ(origin, 'x');
    }
}

// Written in place (another name links to the file), on a disk without room for the new
// image: the earlier file is whole afterwards.
TEST_F(ExportFixture, AFullFilesystemKeepsAFileWrittenInPlace) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small filesystem needs root";
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    WriteEarlierFile();
    fs::create_hard_link(file, dir / "other-name.wav");
    EXPECT_FALSE(tone.ExportFile(file.string()));
    EXPECT_EQ(Contents(file), earlier);
}

TEST_F(ExportFixture, ExportsTheWholeImageOrFails) {
    TToneGen fresh{sound.Output()};
    EXPECT_FALSE(fresh.ExportFile(file.string())) << "no image yet";
    EXPECT_FALSE(fs::exists(file));

    // At 500000 bytes the old file is longer than the 192076 of the image; writing over it without
    // cutting it would leave 307924 old bytes at the end.
    std::ofstream(file, std::ios::binary) << std::string(500000, 'x'); // older and larger
    ASSERT_TRUE(tone.ExportFile(file.string()));
    EXPECT_EQ(Contents(file), Image(tone));

    EXPECT_FALSE(tone.ExportFile((dir / "missing" / "tone.wav").string()));
    EXPECT_FALSE(tone.ExportFile(dir.string())) << "a directory";
    // Missing folders are not created on the way.
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

} // namespace
