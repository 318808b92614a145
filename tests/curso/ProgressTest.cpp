// SPDX-License-Identifier: MIT
#include "curso/Progress.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>

using namespace curso;
namespace fs = std::filesystem;

namespace {

class ProgressStore : public testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("curso-" + std::to_string(::getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        path = (folder / "quivel" / "curso.txt").string();
    }
    void TearDown() override { fs::remove_all(folder); }
    void Write(const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string Read(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    fs::path folder;
    std::string path;
};

TEST_F(ProgressStore, SavedProgressReadsBackInAnyLocale) {
    Progress p;
    p.lesson = 7;
    p.wordsPerMinute = 25;
    p.effectiveWordsPerMinute = 12;
    p.frequency = 650;
    p.minutes = 3;
    p.lastScores = {0.5, 0.925, 1};
    // A locale with a decimal comma must not change the file.
    try {
        std::locale::global(std::locale("pt_BR.UTF-8"));
    } catch (const std::runtime_error&) {
    }
    ASSERT_TRUE(SaveProgress(path, p)); // creates the folder
    std::locale::global(std::locale::classic());
    EXPECT_NE(Read(path).find("scores 0.5 0.925 1\n"), std::string::npos);
    const LoadedProgress loaded = LoadProgress(path);
    EXPECT_EQ(loaded.found, LoadedProgress::Found::Read);
    EXPECT_EQ(loaded.progress, p);
}

TEST_F(ProgressStore, NoFileGivesTheFirstLesson) {
    const LoadedProgress loaded = LoadProgress(path);
    EXPECT_EQ(loaded.found, LoadedProgress::Found::Nothing);
    EXPECT_EQ(loaded.progress, Progress{});
}

TEST_F(ProgressStore, ADamagedOrForeignFileIsSetAsideNeverLost) {
    const std::string header = "QUIVEL Curso progress 1\n";
    const std::string damaged[] = {
        "",                                       // empty
        "lesson 3\n",                             // no header
        "QUIVEL Curso progress 2\nlesson 3\n",    // a later format
        header + "lesson 41\n",                   // past the last lesson
        header + "lesson 3x\n",                   // trailing junk
        header + "lesson 3\nlesson 4\n",          // twice
        header + "wpm 20\neffective-wpm 25\n",    // effective above the character speed
        header + "scores 0.5 1.5\n",              // a score over 100 %
        header + "scores 0,5\n",                  // written in another locale
        header + "lesson 99999999999999999999\n", // too big for any integer
        std::string("\x89PNG\r\n\x1a\n\0\0", 10), // not text at all
    };
    for (const std::string& text : damaged) {
        SCOPED_TRACE(testing::Message() << "file: " << testing::PrintToString(text));
        fs::remove_all(folder);
        Write(text);
        const LoadedProgress first = LoadProgress(path);
        EXPECT_EQ(first.found, LoadedProgress::Found::SetAside);
        EXPECT_EQ(first.setAsideTo, path + ".danificado");
        EXPECT_EQ(first.progress, Progress{});
        EXPECT_FALSE(fs::exists(path));
        Write(text);
        const LoadedProgress second = LoadProgress(path);
        EXPECT_EQ(second.setAsideTo, path + ".danificado.1");
        EXPECT_EQ(Read(first.setAsideTo), text);
        EXPECT_EQ(Read(second.setAsideTo), text);
    }
}

TEST_F(ProgressStore, AFolderInThePlaceOfTheFileIsSetAsideToo) {
    fs::create_directories(path);
    const LoadedProgress loaded = LoadProgress(path);
    EXPECT_EQ(loaded.found, LoadedProgress::Found::SetAside);
    EXPECT_TRUE(fs::is_directory(loaded.setAsideTo));
    EXPECT_TRUE(SaveProgress(path, Progress{}));
}

TEST(ProgressPath, FollowsXdgDataHomeElseHome) {
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("XDG_DATA_HOME", "/data", 1);
    EXPECT_EQ(ProgressPath(), "/data/quivel/curso.txt");
    ::setenv("XDG_DATA_HOME", "relative", 1); // not absolute: ignored
    ::setenv("HOME", "/home/ana", 1);
    EXPECT_EQ(ProgressPath(), "/home/ana/.local/share/quivel/curso.txt");
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("HOME");
    EXPECT_EQ(ProgressPath(), std::nullopt);
    ::setenv("HOME", savedHome.c_str(), 1);
}

} // namespace
