// SPDX-License-Identifier: MIT
// Replacing a file by name: where a symbolic link at the name leads the write (and where it
// must not), a set of files named together or not at all, and our temporaries removed by
// the next writer unless a writer still holds them. Rows that act as other users need
// root, which CI has; elsewhere they are skipped.
#include "platform/FileReplacement.h"
#include "platform/FileWrite.h"
#include "platform/TemporaryFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::FileReplacement;

constexpr uid_t Nobody = 65534; // the user whose files are at stake
constexpr uid_t Other = 65533;  // another ordinary user, who plants links

std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Put(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

struct Scratch : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("quivel-replace-" + std::to_string(::getpid()));
    Scratch() {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Scratch() override { fs::remove_all(dir); }
};

// Writes `text` over `target` in a child process acting as `user`.
bool WriteAs(uid_t user, const fs::path& target, const std::string& text) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (user != ::geteuid() &&
            (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 ||
             ::setresuid(user, user, user) != 0))
            ::_exit(3);
        const bool written = platform::WriteWholeFile(
            target, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        ::_exit(written ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) < 2) << "the child failed to start";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Own(const fs::path& path, uid_t user, mode_t mode) {
    ASSERT_EQ(::lchown(path.c_str(), user, user), 0) << path;
    if (!fs::is_symlink(path)) {
        ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
    }
}

// Each row: a link planted at the name the writer gives, and whether the write goes
// through to the file the link names (the user's own link, where nobody else could have
// put it) or the link itself is replaced (or, where the folder forbids that, nothing
// changes). The file behind a link that is not followed is never touched.
TEST_F(Scratch, ALinkAtTheNameIsFollowedOnlyWhenTheUserAloneCouldHaveMadeIt) {
    struct Row {
        const char* what;
        bool needsRoot;
        uid_t writer;
        std::function<void(const fs::path& linkFolder, const fs::path& home)> before;
        bool followed; // the file behind the link holds the new text
        bool written;  // the write reports success
    };
    const uid_t me = ::geteuid();
    const Row rows[] = {
        {"the user's own link in the user's folder is written through", false, me,
         [](const fs::path&, const fs::path&) {}, true, true},
        {"the user's own link in a folder everybody may write to is replaced", false, me,
         [](const fs::path& links, const fs::path&) { ::chmod(links.c_str(), 0777); }, false, true},
        {"the user's link to another user's file is replaced", true, Nobody,
         [](const fs::path& links, const fs::path& home) {
             Own(links, Nobody, 0755);
             Own(links / "l.mp3", Nobody, 0);
             Own(home / "victim.mp3", Other, 0666);
         },
         false, true},
        {"another user's link in a sticky world-writable folder is never written through", true,
         Nobody,
         [](const fs::path& links, const fs::path& home) {
             Own(links, 0, 01777);
             Own(links / "l.mp3", Other, 0);
             Own(home, Nobody, 0755);
             Own(home / "victim.mp3", Nobody, 0644);
         },
         false, false},
        {"root writing over another user's link in a sticky folder replaces the link", true, 0,
         [](const fs::path& links, const fs::path& home) {
             Own(links, 0, 01777);
             Own(links / "l.mp3", Other, 0);
             Own(home / "victim.mp3", Nobody, 0644);
         },
         false, true},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.needsRoot && ::geteuid() != 0) continue;
        const fs::path links = dir / ("links" + std::to_string(n));
        const fs::path home = dir / ("home" + std::to_string(n++));
        fs::create_directories(links);
        fs::create_directories(home);
        Put(home / "victim.mp3", "the user's own file");
        fs::create_symlink(home / "victim.mp3", links / "l.mp3");
        row.before(links, home);

        EXPECT_EQ(WriteAs(row.writer, links / "l.mp3", "MP3"), row.written);
        EXPECT_EQ(Contents(home / "victim.mp3"), row.followed ? "MP3" : "the user's own file");
        if (row.written && !row.followed) {
            EXPECT_FALSE(fs::is_symlink(links / "l.mp3")) << "the link is replaced";
            EXPECT_EQ(Contents(links / "l.mp3"), "MP3");
        }
        if (!row.written) {
            EXPECT_TRUE(fs::is_symlink(links / "l.mp3")) << "nothing changed";
        }
        EXPECT_EQ(Names(links), std::vector<std::string>{"l.mp3"}) << "no temporary left";
        ::chmod(links.c_str(), 0755);
    }
}

// The second of three names is taken by someone else between the start and the end: the
// first file, already swapped in, goes back, so the set is all earlier files.
TEST_F(Scratch, ASetIsNamedWholeOrNotAtAll) {
    Put(dir / "a-1.ogg", "old 1");
    Put(dir / "a-3.ogg", "old 3");
    std::vector<std::unique_ptr<FileReplacement>> parts;
    std::vector<FileReplacement*> set;
    for (const char* name : {"a-1.ogg", "a-2.ogg", "a-3.ogg"}) {
        FileReplacement::Failure failure;
        parts.push_back(FileReplacement::Open((dir / name).string(), 0644, failure));
        ASSERT_TRUE(parts.back() && parts.back()->MakeTemporary(failure)) << failure.error;
        const std::string text = std::string("new ") + name;
        ASSERT_EQ(::write(parts.back()->Fd(), text.data(), text.size()),
                  static_cast<ssize_t>(text.size()));
        set.push_back(parts.back().get());
    }
    Put(dir / "a-2.ogg", "someone else's");

    const FileReplacement::Together result = FileReplacement::CommitTogether(set);
    EXPECT_EQ(result.error, EEXIST);
    EXPECT_EQ(result.failed, 1u);
    EXPECT_TRUE(result.undone);
    parts.clear();
    EXPECT_EQ(Contents(dir / "a-1.ogg"), "old 1");
    EXPECT_EQ(Contents(dir / "a-2.ogg"), "someone else's");
    EXPECT_EQ(Contents(dir / "a-3.ogg"), "old 3");
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"a-1.ogg", "a-2.ogg", "a-3.ogg"}));

    // Without the intruder the whole set is new.
    fs::remove(dir / "a-2.ogg");
    set.clear();
    for (const char* name : {"a-1.ogg", "a-2.ogg", "a-3.ogg"}) {
        FileReplacement::Failure failure;
        parts.push_back(FileReplacement::Open((dir / name).string(), 0644, failure));
        ASSERT_TRUE(parts.back() && parts.back()->MakeTemporary(failure));
        ASSERT_EQ(::write(parts.back()->Fd(), "new", 3), 3);
        set.push_back(parts.back().get());
    }
    EXPECT_EQ(FileReplacement::CommitTogether(set).error, 0);
    parts.clear();
    for (const char* name : {"a-1.ogg", "a-2.ogg", "a-3.ogg"})
        EXPECT_EQ(Contents(dir / name), "new") << name;
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"a-1.ogg", "a-2.ogg", "a-3.ogg"}));
}

// What a writer killed outright left behind goes at the next write in that folder; what a
// running writer holds, and what only looks like ours, stays.
TEST_F(Scratch, LeftoverTemporariesGoUnlessAWriterHoldsThem) {
    Put(dir / ".aula.ogg.quivel-Ab12Cd", "left by a killed export");
    Put(dir / ".quivel-zzzzzz", "left by a killed save");
    Put(dir / ".config.backup", "the user's");
    Put(dir / "aula.ogg.quivel-Ab12Cd", "not hidden: not ours");
    Put(dir / ".held.ogg.quivel-XyZ789", "a running export's");
    const int held = ::open((dir / ".held.ogg.quivel-XyZ789").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    const std::string text = "saved";
    ASSERT_TRUE(platform::WriteWholeFile((dir / "curso.txt").string(),
                                         reinterpret_cast<const std::uint8_t*>(text.data()),
                                         text.size()));
    ::close(held);
    EXPECT_EQ(Names(dir), (std::vector<std::string>{".config.backup", ".held.ogg.quivel-XyZ789",
                                                    "aula.ogg.quivel-Ab12Cd", "curso.txt"}));
}

} // namespace
