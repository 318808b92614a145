// SPDX-License-Identifier: MIT
#include "curso/Progress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <locale>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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

// A round with every kind of character the file must keep apart from its separators.
Round SampleRound(Stamp when) {
    Round r;
    r.when = when;
    r.lesson = 23;
    r.wordsPerMinute = 25;
    r.effectiveWordsPerMinute = 12;
    r.content = "grupos";
    r.sent = 10;
    r.right = 7;
    r.wrong = 2;
    r.missed = 1;
    r.extra = 1;
    r.characters = {{'K', {4, 4}}, {',', {2, 1}}, {'=', {2, 1}}, {'/', {2, 1}}};
    r.confusions = {{{',', '='}, 1}, {{'=', ','}, 1}};
    return r;
}

TEST_F(ProgressStore, SavedProgressReadsBackInAnyLocale) {
    Progress p;
    p.lesson = 7;
    p.wordsPerMinute = 25;
    p.effectiveWordsPerMinute = 12;
    p.frequency = 650;
    p.minutes = 3;
    p.content = "palavras";
    for (const Setting s : AllSettings)
        p.changed[s] = 1765000000000;
    // A locale with a decimal comma must not change the file.
    try {
        std::locale::global(std::locale("pt_BR.UTF-8"));
    } catch (const std::runtime_error&) {
    }
    const SaveResult saved = SaveProgress(path, p, {SampleRound(1765000000001)});
    std::locale::global(std::locale::classic());
    ASSERT_TRUE(saved.saved) << saved.why; // creates the folder
    EXPECT_NE(Read(path).find("lesson 7\n"), std::string::npos);
    const LoadedProgress loaded = LoadProgress(path);
    EXPECT_EQ(loaded.found, LoadedProgress::Found::Read);
    p.rounds = {SampleRound(1765000000001)};
    p.counts.copying = 1;
    // The round is in the history beside the settings, which hold none.
    EXPECT_EQ(Read(path).find("round "), std::string::npos);
    p.historyEnd = fs::file_size(HistoryPath(path));
    EXPECT_EQ(loaded.progress, p);
    EXPECT_DOUBLE_EQ(loaded.progress.rounds.at(0).Score(), 7.0 / 11);
}

TEST(ProgressRounds, ASendingRoundKeepsHowItWasKeyed) {
    Round r;
    r.when = 1765000000002;
    r.lesson = 5;
    r.wordsPerMinute = 20;
    r.effectiveWordsPerMinute = 20;
    r.content = std::string(SendingContent);
    r.sent = r.right = 5;
    r.sentWordsPerMinute = 18.5;
    r.dashToDot = 3.25;
    r.elementGap = 1.1;
    r.charGap = 2.75;
    r.wordGap = 7.4;
    Progress p;
    p.rounds = {r};
    const std::string text = ProgressText(p);
    EXPECT_NE(text.find(" content=transmissao "), std::string::npos) << text;
    EXPECT_NE(text.find(" swpm=18.50 dashdot=3.25 egap=1.10 cgap=2.75 wgap=7.40"),
              std::string::npos)
        << text;
    const std::optional<Progress> back = ParseProgress(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->rounds, p.rounds);
    // A round saved before sending rounds were kept reads with nothing measured; a
    // measure that is no number is damage.
    const std::string header = text.substr(0, text.find('\n') + 1);
    const std::optional<Progress> old = ParseProgress(
        header + "round when=5 lesson=9 wpm=30 ewpm=15 sent=1 right=1 wrong=0 missed=0 extra=0\n");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->rounds.at(0).dashToDot, 0);
    EXPECT_FALSE(ParseProgress(header + "round when=5 lesson=9 wpm=30 ewpm=15 sent=0 right=0 "
                                        "wrong=0 missed=0 extra=0 dashdot=3,2\n"));
}

TEST_F(ProgressStore, OtherSystemsLineEndsAndALaterVersionsLinesAreRead) {
    const std::string later = "QUIVEL Curso progress 3\r\nlesson 9 \r\nwpm 30\r\n"
                              "effective-wpm 15\t\r\nsidetone-volume 0.5\r\n"
                              "round when=5 lesson=9 wpm=30 ewpm=15 sent=2 right=1 wrong=1 "
                              "missed=0 extra=0 mood=good ch=K1,1 ch=M1,0 cf=MK1";
    Write(later); // no final line end either
    const LoadedProgress loaded = LoadProgress(path);
    ASSERT_EQ(loaded.found, LoadedProgress::Found::Read);
    EXPECT_EQ(loaded.progress.lesson, 9);
    EXPECT_EQ(loaded.progress.effectiveWordsPerMinute, 15);
    ASSERT_EQ(loaded.progress.rounds.size(), 1u);
    EXPECT_EQ((loaded.progress.rounds[0].confusions.at({'M', 'K'})), 1);
    // Saved again, the later version's setting is still there.
    Progress window = loaded.progress;
    window.changed[Setting::Lesson] = 10;
    window.lesson = 10;
    ASSERT_TRUE(SaveProgress(path, window, {}).saved);
    EXPECT_NE(Read(path).find("sidetone-volume 0.5\n"), std::string::npos) << Read(path);
    EXPECT_EQ(LoadProgress(path).progress.lesson, 10);
}

TEST_F(ProgressStore, ALaterVersionsRoundFieldsAreWrittenBackAsTheyWere) {
    const std::string line = "round when=5 lesson=9 wpm=30 ewpm=15 later=42 sent=2 right=1 "
                             "wrong=1 missed=0 extra=0 ch=K1,1 ch=M1,0 mood=good";
    Write("QUIVEL Curso progress 2\nlesson 9\nwpm 30\neffective-wpm 15\n" + line + "\n");
    Progress window = LoadProgress(path).progress;
    window.lesson = 10;
    window.changed[Setting::Lesson] = 10;
    ASSERT_TRUE(SaveProgress(path, window, {SampleRound(6)}).saved);
    const std::string saved = Read(HistoryPath(path));
    // Known fields in this version's order, then the later ones in theirs.
    EXPECT_NE(saved.find("round when=5 lesson=9 wpm=30 ewpm=15 sent=2 right=1 wrong=1 missed=0 "
                         "extra=0 ch=K1,1 ch=M1,0 later=42 mood=good\n"),
              std::string::npos)
        << saved;
    EXPECT_EQ(LoadProgress(path).progress.rounds.size(), 2u);
}

TEST_F(ProgressStore, ASaveWithNothingNewLeavesTheFileUntouched) {
    Write("QUIVEL Curso progress 1\nlesson 4\nscores 0.5\n");
    const auto before = fs::last_write_time(path);
    struct stat was {};
    ASSERT_EQ(::stat(path.c_str(), &was), 0);
    const Progress loaded = LoadProgress(path).progress;
    ASSERT_TRUE(SaveProgress(path, loaded, {}).saved);
    struct stat now {};
    ASSERT_EQ(::stat(path.c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, was.st_ino);
    EXPECT_EQ(fs::last_write_time(path), before);
    EXPECT_EQ(Read(path), "QUIVEL Curso progress 1\nlesson 4\nscores 0.5\n");
}

std::string LineOfRound(Stamp when, std::string_view content = "grupos") {
    return "round when=" + std::to_string(when) +
           " lesson=9 wpm=30 ewpm=15 content=" + std::string(content) +
           " sent=2 right=1 wrong=1 missed=0 extra=0 ch=K1,1 ch=M1,0\n";
}

// Years of rounds make a big history, and a big history is no damaged one: it is counted
// whole while only its latest rounds are kept, a round added is appended (the history
// keeps its inode and its earlier bytes, the settings are not written), and a last line cut
// short by a save that ended mid-line is a round never saved, taken off before the next.
TEST_F(ProgressStore, ABigHistoryIsCountedWholeKeptShortAndAppendedTo) {
    Write("QUIVEL Curso progress 2\nlesson 9\n");
    std::string history;
    constexpr std::size_t Rounds = 3 * 4 * KeptRounds;
    for (std::size_t i = 0; i < Rounds; ++i)
        history += LineOfRound(static_cast<Stamp>(i) + 1, i % 3 ? "grupos" : "transmissao");
    std::ofstream(HistoryPath(path), std::ios::binary) << history;
    const std::string settings = Read(path);
    const LoadedProgress loaded = LoadProgress(path);
    ASSERT_EQ(loaded.found, LoadedProgress::Found::Read);
    EXPECT_EQ(loaded.progress.lesson, 9);
    EXPECT_EQ(loaded.progress.counts.copying, Rounds / 3 * 2);
    EXPECT_EQ(loaded.progress.counts.sending, Rounds / 3);
    EXPECT_LE(loaded.progress.rounds.size(), 2 * KeptRounds);
    EXPECT_EQ(loaded.progress.rounds.back().when, static_cast<Stamp>(Rounds));
    struct stat was {};
    ASSERT_EQ(::stat(HistoryPath(path).c_str(), &was), 0);
    const SaveResult saved = SaveProgress(path, loaded.progress, {SampleRound(1u << 30)});
    ASSERT_TRUE(saved.saved);
    EXPECT_EQ(saved.merged.counts.copying, Rounds / 3 * 2 + 1);
    struct stat now {};
    ASSERT_EQ(::stat(HistoryPath(path).c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, was.st_ino);
    EXPECT_EQ(Read(HistoryPath(path)).substr(0, history.size()), history);
    EXPECT_EQ(Read(path), settings);
    EXPECT_EQ(LoadProgress(path).progress.counts.copying, Rounds / 3 * 2 + 1);

    std::ofstream(HistoryPath(path), std::ios::binary)
        << LineOfRound(1) << "round when=7 lesson=9 wpm=30 ewp";
    const LoadedProgress torn = LoadProgress(path);
    ASSERT_EQ(torn.found, LoadedProgress::Found::Read);
    EXPECT_EQ(torn.progress.rounds.size(), 1u);
    ASSERT_TRUE(SaveProgress(path, torn.progress, {SampleRound(8)}).saved);
    const LoadedProgress mended = LoadProgress(path);
    ASSERT_EQ(mended.progress.rounds.size(), 2u);
    EXPECT_EQ(mended.progress.rounds[1], SampleRound(8));
}

// An earlier version kept the rounds in the settings file: the first save that writes
// moves them to the history, losing none, and a move cut short after the history was
// written (the settings not yet) is done again without adding them twice.
TEST_F(ProgressStore, RoundsInTheSettingsFileMoveToTheHistoryOnceAndWhole) {
    const std::string earlier = "QUIVEL Curso progress 2\nlesson 9\nwpm 30\neffective-wpm 15\n" +
                                LineOfRound(1) + LineOfRound(2, "transmissao") +
                                "round when=3 lesson=9 wpm=30 ewpm=15 sent=1 right=1 wrong=0 "
                                "missed=0 extra=0 later=42\n";
    for (const bool cutShort : {false, true}) {
        SCOPED_TRACE(cutShort ? "the move ended before the settings were written" : "whole");
        fs::remove_all(folder);
        Write(earlier);
        const LoadedProgress loaded = LoadProgress(path);
        ASSERT_EQ(loaded.progress.rounds.size(), 3u);
        // Nothing new: nothing moved, nothing written.
        ASSERT_TRUE(SaveProgress(path, loaded.progress, {}).saved);
        EXPECT_EQ(Read(path), earlier);
        EXPECT_FALSE(fs::exists(HistoryPath(path)));
        if (cutShort) {
            // What the move writes first, with the settings file still as it was.
            std::string moved;
            for (const Round& r : loaded.progress.rounds)
                moved += RoundLine(r) + '\n';
            std::ofstream(HistoryPath(path), std::ios::binary) << moved;
            ASSERT_EQ(LoadProgress(path).progress.rounds.size(), 6u); // both, until moved
        }
        const SaveResult saved = SaveProgress(path, loaded.progress, {SampleRound(4)});
        ASSERT_TRUE(saved.saved) << saved.why;
        EXPECT_EQ(Read(path).find("round "), std::string::npos) << Read(path);
        EXPECT_NE(Read(path).find("wpm 30\n"), std::string::npos);
        const std::string history = Read(HistoryPath(path));
        EXPECT_NE(history.find(" later=42\n"), std::string::npos) << history;
        const LoadedProgress after = LoadProgress(path);
        ASSERT_EQ(after.progress.rounds.size(), 4u) << history;
        EXPECT_EQ(after.progress.rounds[0].when, 1);
        EXPECT_EQ(after.progress.rounds[1].content, "transmissao");
        EXPECT_EQ(after.progress.rounds[3], SampleRound(4));
        EXPECT_EQ(saved.merged.rounds, after.progress.rounds);
        EXPECT_EQ(after.progress.counts, (RoundCounts{3, 1, 0}));
    }
}

// Two windows open on one history, each appending: each keeps the other's rounds too,
// read from where it had read, in the order they were saved.
TEST_F(ProgressStore, TwoWindowsAppendingBothKeepEveryRound) {
    Write("QUIVEL Curso progress 2\nlesson 9\n");
    std::ofstream(HistoryPath(path), std::ios::binary) << LineOfRound(1);
    Progress a = LoadProgress(path).progress, b = a;
    SaveResult saved = SaveProgress(path, a, {SampleRound(10)});
    ASSERT_TRUE(saved.saved);
    a = saved.merged;
    saved = SaveProgress(path, b, {SampleRound(20)});
    ASSERT_TRUE(saved.saved);
    b = saved.merged;
    saved = SaveProgress(path, a, {SampleRound(11)});
    ASSERT_TRUE(saved.saved);
    a = saved.merged;
    const std::vector<Stamp> expected = {1, 10, 20, 11};
    std::vector<Stamp> inA, inFile;
    for (const Round& r : a.rounds)
        inA.push_back(r.when);
    for (const Round& r : LoadProgress(path).progress.rounds)
        inFile.push_back(r.when);
    EXPECT_EQ(inA, expected);
    EXPECT_EQ(inFile, expected);
    EXPECT_EQ(a.counts.copying, 4u);
}

TEST_F(ProgressStore, TheFirstVersionsScoresStayAsRounds) {
    Write("QUIVEL Curso progress 1\nlesson 4\nscores 0.5 0.925 1\n");
    const LoadedProgress loaded = LoadProgress(path);
    ASSERT_EQ(loaded.found, LoadedProgress::Found::Read);
    ASSERT_EQ(loaded.progress.rounds.size(), 3u);
    EXPECT_DOUBLE_EQ(loaded.progress.rounds[0].Score(), 0.5);
    EXPECT_DOUBLE_EQ(loaded.progress.rounds[1].Score(), 0.925);
    EXPECT_EQ(loaded.progress.rounds[2].lesson, 4);
}

TEST_F(ProgressStore, WindowsClosedInAnyOrderKeepEveryChange) {
    Write("QUIVEL Curso progress 1\nlesson 7\nfrequency 700\n");
    // Both windows open on the same file; A moves on a lesson, B changes the pitch, and
    // each scores a round.
    Progress a = LoadProgress(path).progress, b = a;
    a.lesson = 10;
    a.changed[Setting::Lesson] = 2000;
    b.frequency = 900;
    b.changed[Setting::Frequency] = 1000;
    for (const bool aFirst : {true, false}) {
        SCOPED_TRACE(aFirst ? "A closes first" : "B closes first");
        Write("QUIVEL Curso progress 1\nlesson 7\nfrequency 700\n");
        fs::remove(HistoryPath(path));
        const Progress& first = aFirst ? a : b;
        const Progress& second = aFirst ? b : a;
        ASSERT_TRUE(SaveProgress(path, first, {SampleRound(aFirst ? 1 : 2)}).saved);
        ASSERT_TRUE(SaveProgress(path, second, {SampleRound(aFirst ? 2 : 1)}).saved);
        const Progress kept = LoadProgress(path).progress;
        EXPECT_EQ(kept.lesson, 10);
        EXPECT_EQ(kept.frequency, 900);
        EXPECT_EQ(kept.rounds.size(), 2u);
    }
    // The same setting changed in both: the later choice wins, whoever saves last.
    Progress late = a;
    late.lesson = 3;
    late.changed[Setting::Lesson] = 3000;
    ASSERT_TRUE(SaveProgress(path, late, {}).saved);
    ASSERT_TRUE(SaveProgress(path, a, {}).saved); // A's lesson 10 was chosen before
    EXPECT_EQ(LoadProgress(path).progress.lesson, 3);
}

TEST(ProgressRounds, AnEmptyOrUntriedCopyIsNotAScore) {
    EXPECT_FALSE(RoundFrom(ScoreCopy("KMKMM", ""), 1));
    EXPECT_FALSE(RoundFrom(ScoreCopy("", ""), 1));
    EXPECT_FALSE(RoundFrom(ScoreCopy("", "KM"), 1));
    const std::optional<Round> r = RoundFrom(ScoreCopy("KMKMM", "KKKMM"), 1);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->right, 4);
    EXPECT_EQ((r->confusions.at({'M', 'K'})), 1);
    EXPECT_EQ(r->characters.at('M').sent, 3);
    EXPECT_EQ(r->characters.at('M').right, 2);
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
        "QUIVEL Curso progression 2\nlesson 3\n", // another program's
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
    EXPECT_TRUE(SaveProgress(path, Progress{}, {}).saved);
}

// Runs a scope as an ordinary user would see the files: as root, with the effective user
// id of nobody (which a process may take back), so that permissions count.
class AsOrdinaryUser {
public:
    AsOrdinaryUser() : root_(::geteuid() == 0) {
        if (root_) {
            EXPECT_EQ(::seteuid(65534), 0);
        }
    }
    ~AsOrdinaryUser() {
        if (root_) {
            EXPECT_EQ(::seteuid(0), 0);
        }
    }

private:
    bool root_;
};

TEST_F(ProgressStore, AFileThatCannotBeReadNowIsLeftAloneAndNotWrittenOver) {
    const std::string good = "QUIVEL Curso progress 2\nlesson 12\n";
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"no permission to read",
         [&] {
             Write(good);
             fs::permissions(path, fs::perms::none);
         }},
        {"a link into a folder that is not mounted",
         [&] {
             fs::create_directories(fs::path(path).parent_path());
             fs::create_symlink(folder / "usb" / "curso.txt", path);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        c.make();
        const auto before = fs::symlink_status(path).type();
        AsOrdinaryUser user;
        const LoadedProgress loaded = LoadProgress(path);
        EXPECT_EQ(loaded.found, LoadedProgress::Found::Unreadable);
        EXPECT_FALSE(loaded.why.empty());
        EXPECT_EQ(loaded.progress, Progress{});
        EXPECT_FALSE(fs::exists(path + ".danificado"));
        EXPECT_EQ(fs::symlink_status(path).type(), before);
        const SaveResult saved = SaveProgress(path, Progress{}, {});
        EXPECT_FALSE(saved.saved);
        EXPECT_FALSE(saved.why.empty());
        EXPECT_FALSE(fs::exists(folder / "usb")); // nothing made where the link points
    }
}

TEST_F(ProgressStore, ADamagedFileThatCannotBeMovedIsSaidAndLeftAlone) {
    Write("QUIVEL Curso progress 2\nlesson many\n");
    fs::permissions(fs::path(path).parent_path(),
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    LoadedProgress loaded;
    {
        AsOrdinaryUser user;
        loaded = LoadProgress(path);
    }
    EXPECT_EQ(loaded.found, LoadedProgress::Found::Unmovable);
    EXPECT_FALSE(loaded.why.empty());
    EXPECT_EQ(Read(path), "QUIVEL Curso progress 2\nlesson many\n");
    EXPECT_FALSE(fs::exists(path + ".danificado"));
}

// Another program (here another open file) holds the lock: the save waits without end
// only when told to, says so once after a while, and lands as soon as the lock is let go;
// told to stop, it gives up with the file untouched.
TEST_F(ProgressStore, ALockHeldElsewhereIsWaitedForAndTheSaveLandsWhenItIsLetGo) {
    Write("QUIVEL Curso progress 2\nlesson 4\n");
    const int holder = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    Progress window = LoadProgress(path).progress;
    window.lesson = 6;
    window.changed[Setting::Lesson] = 6;

    const SaveResult gaveUp = SaveProgress(path, window, {}, {[] { return false; }, {}});
    EXPECT_FALSE(gaveUp.saved);
    EXPECT_TRUE(gaveUp.lockBusy);
    EXPECT_EQ(Read(path), "QUIVEL Curso progress 2\nlesson 4\n");

    std::atomic<bool> heldLong{false};
    std::atomic<bool> done{false};
    SaveResult result;
    std::thread saving([&] {
        result = SaveProgress(path, window, {}, {{}, [&] { heldLong = true; }});
        done = true;
    });
    std::this_thread::sleep_for(LockHeldLong + std::chrono::milliseconds(300));
    EXPECT_TRUE(heldLong);
    EXPECT_FALSE(done);
    EXPECT_EQ(LoadProgress(path).progress.lesson, 4);
    ::close(holder);
    saving.join();
    EXPECT_TRUE(result.saved);
    EXPECT_EQ(LoadProgress(path).progress.lesson, 6);
}

// Whatever sits at the lock's name that is not a plain file of the user is left as it is,
// nothing is made through it, the save still lands, and the folder is locked instead.
TEST_F(ProgressStore, ALockThatIsNotAPlainFileOfTheUserIsNotTrustedNorFollowed) {
    struct Case {
        const char* name;
        std::function<void(const std::string& lock)> plant;
        bool needsRoot;
    };
    const std::string elsewhere = (folder / "elsewhere").string();
    const Case cases[] = {
        {"a dangling link", [&](const std::string& lock) { fs::create_symlink(elsewhere, lock); },
         false},
        {"a link to a file",
         [&](const std::string& lock) {
             std::ofstream(elsewhere) << "mine";
             fs::create_symlink(elsewhere, lock);
         },
         false},
        {"a folder", [](const std::string& lock) { fs::create_directory(lock); }, false},
        {"another user's file",
         [](const std::string& lock) {
             std::ofstream(lock) << "";
             fs::permissions(lock, fs::perms::all);
             EXPECT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) continue;
        fs::remove_all(folder);
        Write("QUIVEL Curso progress 2\nlesson 4\n");
        const std::string lock = path + ".lock";
        c.plant(lock);
        const auto type = fs::symlink_status(lock).type();
        const bool hadTarget = fs::exists(elsewhere);
        Progress window;
        window.lesson = 8;
        window.changed[Setting::Lesson] = 8;

        // The folder is what is locked now: a holder of the folder keeps the save out.
        const int folderHolder = ::open(fs::path(path).parent_path().c_str(), O_RDONLY);
        ASSERT_EQ(::flock(folderHolder, LOCK_EX), 0);
        EXPECT_TRUE(SaveProgress(path, window, {}, {[] { return false; }, {}}).lockBusy);
        ::close(folderHolder);

        const SaveResult saved = SaveProgress(path, window, {});
        EXPECT_TRUE(saved.saved);
        EXPECT_FALSE(saved.distrust.empty());
        EXPECT_EQ(LoadProgress(path).progress.lesson, 8);
        EXPECT_EQ(fs::symlink_status(lock).type(), type);
        EXPECT_EQ(fs::exists(elsewhere), hadTarget); // nothing made where the link points
        if (hadTarget) {
            EXPECT_EQ(Read(elsewhere), "mine");
        }
    }
}

// A folder that takes no new file, with a progress file the user may write: it is saved
// in place, and nothing at the start says otherwise.
TEST_F(ProgressStore, AFolderThatTakesNoNewFileStillSavesTheFileInPlace) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs another user's folder";
    Write("QUIVEL Curso progress 2\nlesson 4\n");
    const std::string data = fs::path(path).parent_path().string();
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    fs::permissions(data, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    Progress window;
    window.lesson = 9;
    window.changed[Setting::Lesson] = 9;
    {
        AsOrdinaryUser user;
        EXPECT_EQ(ProgressFolderProblem(path), std::nullopt);
        EXPECT_TRUE(SaveProgress(path, window, {}).saved);
    }
    EXPECT_EQ(LoadProgress(path).progress.lesson, 9);
    EXPECT_FALSE(fs::exists(path + ".lock"));
}

TEST_F(ProgressStore, AFolderThatCannotTakeTheFileIsFoundAtStart) {
    EXPECT_EQ(ProgressFolderProblem(path), std::nullopt); // made when missing
    EXPECT_TRUE(fs::is_directory(fs::path(path).parent_path()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "quivel") << "a file where the folder should be";
    EXPECT_NE(ProgressFolderProblem(path), std::nullopt);
    fs::remove(folder / "quivel");
    fs::create_directories(folder / "quivel");
    AsOrdinaryUser user; // a folder of someone else's
    EXPECT_NE(ProgressFolderProblem(path), std::nullopt);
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

// A history far longer than a window keeps: what the window shows from its latest rounds
// (the plot's rounds, the weak characters, the confusions, the last sending round) is what
// a read of every round shows, and the whole history is still there to export.
TEST_F(ProgressStore, ALongHistoryShowsWhatAWholeReadShowsAndExportsWhole) {
    Write("QUIVEL Curso progress 2\nlesson 9\n");
    constexpr std::size_t Rounds = 5 * KeptRounds;
    {
        std::ofstream out(HistoryPath(path), std::ios::binary);
        for (std::size_t i = 0; i < Rounds; ++i) {
            Round r = SampleRound(static_cast<Stamp>(i) + 1);
            r.right = static_cast<int>(i % 8); // scores and tallies that differ round to round
            r.wrong = r.sent - r.right - r.missed;
            r.characters = {{'K', {4, static_cast<int>(i % 5)}},
                            {'M', {6, static_cast<int>(i % 7)}}};
            r.confusions = {{{'K', static_cast<char>('A' + i % 3)}, 1}};
            if (i % 5 == 0) r.content = std::string(SendingContent);
            out << RoundLine(r) << '\n';
        }
    }
    std::vector<Round> all;
    ASSERT_TRUE(ForEachRound(path, [&](const Round& r) { all.push_back(r); }));
    ASSERT_EQ(all.size(), Rounds);
    const Progress shown = LoadProgress(path).progress;
    EXPECT_EQ(shown.counts.copying + shown.counts.sending, Rounds);
    const auto latest = [](const std::vector<Round>& rounds, RoundKind kind, std::size_t n) {
        std::vector<Round> of;
        for (const Round& r : rounds)
            if (KindOf(r) == kind) of.push_back(r);
        of.erase(of.begin(), of.end() - static_cast<std::ptrdiff_t>(std::min(n, of.size())));
        return of;
    };
    EXPECT_EQ(latest(shown.rounds, RoundKind::Copying, KeptRounds),
              latest(all, RoundKind::Copying, KeptRounds));
    EXPECT_EQ(latest(shown.rounds, RoundKind::Sending, 1), latest(all, RoundKind::Sending, 1));
}
