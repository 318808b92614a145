// SPDX-License-Identifier: MIT
#include "curso/CursoWindow.h"
#include "support/RecordingSound.h"

#include <QLabel>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

struct CursoWindowFixture : ::testing::Test {
    platform::VirtualClock clock;
    RecordingSound sound{&clock};
    fs::path folder = fs::temp_directory_path() / ("curso-window-" + std::to_string(::getpid()));
    std::string path = (folder / "curso.txt").string();

    CursoWindowFixture() {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    ~CursoWindowFixture() override { fs::remove_all(folder); }

    // The texts of the window's visible labels, as the user sees them.
    static QStringList VisibleLabels(QWidget& window) {
        QStringList texts;
        for (QLabel* label : window.findChildren<QLabel*>())
            if (label->isVisible()) texts << label->text();
        return texts;
    }
};

TEST_F(CursoWindowFixture, ADamagedProgressFileIsSetAsideAndTheLearnerIsTold) {
    std::ofstream(path) << "QUIVEL Curso progress 1\nlesson 7\nwpm lots\n";
    curso::CursoWindow window(sound.Output(), clock, path);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QString told = VisibleLabels(window).filter(QStringLiteral("danificado")).join("");
    EXPECT_TRUE(told.contains(QString::fromStdString(path + ".danificado"))) << told.toStdString();
    EXPECT_TRUE(fs::exists(path + ".danificado"));
    // The course starts afresh, at the first lesson.
    EXPECT_EQ(window.findChild<QSpinBox*>()->value(), 1);
}

TEST_F(CursoWindowFixture, KeptProgressIsReadBackAndWhatTheLearnerChoseIsKept) {
    std::ofstream(path) << "QUIVEL Curso progress 1\nlesson 4\nwpm 25\neffective-wpm 12\n";
    {
        curso::CursoWindow window(sound.Output(), clock, path);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(VisibleLabels(window).contains(QStringLiteral("K M U R E")));
        EXPECT_TRUE(VisibleLabels(window).filter(QStringLiteral("danificado")).isEmpty());
        QSpinBox* lesson = window.findChild<QSpinBox*>();
        lesson->setFocus();
        QTest::keyClick(lesson, Qt::Key_Up); // the learner picks lesson 5 and closes
        EXPECT_TRUE(VisibleLabels(window).contains(QStringLiteral("K M U R E S")));
    }
    std::ifstream in(path);
    const std::string kept{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(kept.find("lesson 5\n"), std::string::npos) << kept;
    EXPECT_NE(kept.find("wpm 25\n"), std::string::npos) << kept;
    EXPECT_NE(kept.find("effective-wpm 12\n"), std::string::npos) << kept;
}

} // namespace
