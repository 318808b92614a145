// SPDX-License-Identifier: MIT
#include "curso/CursoWindow.h"
#include "curso/ConditionsBox.h"
#include "curso/InBand.h"
#include "curso/PileupPanel.h"
#include "curso/Timing.h"
#include "support/RecordingSound.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The lesson's spin box, by the name a screen reader announces.
QSpinBox* LessonBox(const QWidget& window) {
    for (QSpinBox* box : window.findChildren<QSpinBox*>())
        if (box->accessibleName() == QStringLiteral("Lição")) return box;
    return nullptr;
}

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

    // The file's progress once `landed` holds of it: saves run on a thread of their own and
    // land a moment later (the window's events go on meanwhile). The last read after 5 s.
    static curso::Progress
    KeptOnceLanded(const std::string& file,
                   const std::function<bool(const curso::Progress&)>& landed) {
        curso::Progress kept = curso::LoadProgress(file).progress;
        for (int i = 0; i < 100 && !landed(kept); ++i) {
            QTest::qWait(50);
            kept = curso::LoadProgress(file).progress;
        }
        return kept;
    }

    // A control by the name a screen reader announces.
    template <class Control> static Control* Named(QWidget& window, const QString& name) {
        for (Control* c : window.findChildren<Control*>())
            if (c->accessibleName() == name) return c;
        return nullptr;
    }
    // A button by its caption.
    static QPushButton* Button(QWidget& window, const QString& text) {
        for (QPushButton* b : window.findChildren<QPushButton*>())
            if (b->text() == text) return b;
        return nullptr;
    }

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
    EXPECT_EQ(LessonBox(window)->value(), 1);
}

TEST_F(CursoWindowFixture, KeptProgressIsReadBackAndWhatTheLearnerChoseIsKept) {
    std::ofstream(path) << "QUIVEL Curso progress 1\nlesson 4\nwpm 25\neffective-wpm 12\n";
    {
        curso::CursoWindow window(sound.Output(), clock, path);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(VisibleLabels(window).contains(QStringLiteral("K M U R E")));
        EXPECT_TRUE(VisibleLabels(window).filter(QStringLiteral("danificado")).isEmpty());
        QSpinBox* lesson = LessonBox(window);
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

// A start and a while at rest with nothing chosen leave the file as it was, down to its
// inode and time: a later version's file is not rewritten by merely looking at it.
TEST_F(CursoWindowFixture, AStartWithNothingChangedWritesNothing) {
    const std::string kept = "QUIVEL Curso progress 3\nlesson 4\nwpm 25\neffective-wpm 12\n"
                             "round when=5 lesson=4 wpm=25 ewpm=12 later=42 sent=1 right=1 "
                             "wrong=0 missed=0 extra=0\n";
    std::ofstream(path) << kept;
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    {
        curso::CursoWindow window(sound.Output(), clock, path);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(1500); // past the moment a chosen setting would be saved
        EXPECT_TRUE(window.close());
    }
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kept);
}

// Another program holds the progress's lock: the window keeps answering keys, says after a
// second that the save waits, and the change lands once the lock is let go.
TEST_F(CursoWindowFixture, ALockHeldElsewhereNeverFreezesTheWindowAndTheSaveLandsAfter) {
    std::ofstream(path) << "QUIVEL Curso progress 2\nlesson 4\n";
    const int holder = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    curso::CursoWindow window(sound.Output(), clock, path);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSpinBox* lesson = LessonBox(window);
    lesson->setFocus();
    QTest::keyClick(lesson, Qt::Key_Up);
    QTest::qWait(2500);                  // the save began a second after the change, and waits
    QTest::keyClick(lesson, Qt::Key_Up); // answered at once
    EXPECT_EQ(lesson->value(), 6);
    const QString told = VisibleLabels(window).filter(QStringLiteral("travado")).join("");
    EXPECT_TRUE(told.contains(QString::fromStdString(path + ".lock"))) << told.toStdString();
    EXPECT_EQ(curso::LoadProgress(path).progress.lesson, 4);
    ::close(holder);
    EXPECT_EQ(KeptOnceLanded(path, [](const curso::Progress& p) { return p.lesson == 6; }).lesson,
              6);
    QTest::qWait(100); // the result reaches the window
    EXPECT_TRUE(VisibleLabels(window).filter(QStringLiteral("travado")).isEmpty());
}

// Ended by a signal with a change that cannot be saved: the window closes at once, asks
// nothing, and says on standard error what was not saved, in the file's own form.
TEST_F(CursoWindowFixture, ASignalEndsTheWindowAtOnceAndWhatIsNotSavedIsSaid) {
    const fs::path blocked = folder / "quivel";
    std::ofstream(blocked) << "not a folder";
    auto window = std::make_unique<curso::CursoWindow>(sound.Output(), clock,
                                                       (blocked / "curso.txt").string());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    LessonBox(*window)->setValue(3);
    bool asked = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&asked] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
                asked = true;
                box->reject();
            }
    });
    watch.start(50);
    testing::internal::CaptureStderr();
    window->EndNow();
    EXPECT_TRUE(window->close());
    window.reset();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(asked);
    EXPECT_NE(said.find("não foi guardado"), std::string::npos) << said;
    EXPECT_NE(said.find("\nlesson 3\n"), std::string::npos) << said;
}

// The learner's two windows on one progress file: one moves to another lesson, the other
// changes the pitch; whichever closes first, both changes are kept.
TEST_F(CursoWindowFixture, TwoWindowsClosedInEitherOrderKeepBothChanges) {
    for (const bool lessonFirst : {true, false}) {
        SCOPED_TRACE(lessonFirst ? "the lesson's window closes first" : "the pitch's first");
        std::ofstream(path) << "QUIVEL Curso progress 1\nlesson 4\nfrequency 700\n";
        auto lessonWindow = std::make_unique<curso::CursoWindow>(sound.Output(), clock, path);
        auto pitchWindow = std::make_unique<curso::CursoWindow>(sound.Output(), clock, path);
        QSpinBox* lesson = LessonBox(*lessonWindow);
        lesson->setValue(6);
        for (QSpinBox* box : pitchWindow->findChildren<QSpinBox*>())
            if (box->accessibleName() == QStringLiteral("Tom (Hz)")) box->setValue(900);
        if (lessonFirst) {
            lessonWindow.reset();
            pitchWindow.reset();
        } else {
            pitchWindow.reset();
            lessonWindow.reset();
        }
        const curso::Progress kept = curso::LoadProgress(path).progress;
        EXPECT_EQ(kept.lesson, 6);
        EXPECT_EQ(kept.frequency, 900);
    }
}

TEST_F(CursoWindowFixture, AFailedSaveIsSaidWithARetryAndClosingAsksFirst) {
    // A file where the progress folder should be: nothing can be saved under it.
    const fs::path blocked = folder / "quivel";
    std::ofstream(blocked) << "not a folder";
    const std::string blockedPath = (blocked / "curso.txt").string();
    curso::CursoWindow window(sound.Output(), clock, blockedPath);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    LessonBox(window)->setValue(3);
    QTest::qWait(1500); // the change is saved a moment after it is made
    const QString told =
        VisibleLabels(window).filter(QStringLiteral("Não foi possível guardar")).join("");
    EXPECT_TRUE(told.contains(QString::fromStdString(blockedPath))) << told.toStdString();
    QPushButton* retry = nullptr;
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->isVisible() && button->text() == QStringLiteral("Tentar de novo"))
            retry = button;
    ASSERT_NE(retry, nullptr);

    // Closing now asks; Cancelar keeps the window and its unsaved lesson.
    const auto answer = [](const QString& choice) {
        QTimer::singleShot(200, [choice] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible())
                    for (QAbstractButton* button : box->buttons())
                        if (button->text() == choice) button->click();
        });
    };
    answer(QStringLiteral("Cancelar"));
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());

    // The learner frees the folder and tries again: saved, and the line goes.
    fs::remove(blocked);
    fs::create_directories(blocked);
    retry->click();
    EXPECT_EQ(
        KeptOnceLanded(blockedPath, [](const curso::Progress& p) { return p.lesson == 3; }).lesson,
        3);
    QTest::qWait(100); // the result reaches the window
    EXPECT_FALSE(retry->isVisible());
    EXPECT_TRUE(window.close());
}

} // namespace

TEST_F(CursoWindowFixture, ARoundUnderBandConditionsPlaysAsOneSoundAndStopsAtOnce) {
    curso::CursoWindow window(sound.Output(), clock, path);
    auto* conditions = window.findChild<curso::ConditionsBox*>();
    ASSERT_NE(conditions, nullptr);
    EXPECT_FALSE(conditions->Conditions().Any()); // off until the learner turns them on
    curso::BandConditions on;
    on.noiseDb = 10;
    on.fading = true;
    on.interferers = 2;
    conditions->SetConditions(on);
    EXPECT_EQ(conditions->Conditions(), on);
    QPushButton* start = nullptr;
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("&Começar")) start = b;
    ASSERT_NE(start, nullptr);
    start->click();
    const std::string text = window.RoundText();
    start->click(); // stopped at once: what was sounded by then is what counts
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(sound.Plays().size(), 1u);
    const SoundCall play = sound.Plays().front();
    EXPECT_EQ(play.flags, platform::SND_ASYNC | platform::SND_MEMORY);
    double seconds = 2 * curso::ExportMargin;
    for (const curso::Element& e : curso::Rhythm(text, curso::TimingFor(20, 10)))
        seconds += e.tone + e.gapAfter;
    EXPECT_NEAR(play.heard.Milliseconds(), 1000 * seconds, 1); // the whole round, one sound
    EXPECT_GT(play.heard.PeakBetween(0, 200), 0.001);          // noise before the first tone
    ASSERT_FALSE(sound.calls.empty());
    EXPECT_EQ(sound.calls.back().image, nullptr); // the sound stopped
    EXPECT_LT(window.RoundText().size(), text.size());
    EXPECT_TRUE(text.starts_with(window.RoundText()));
}

TEST_F(CursoWindowFixture, APileupIsAnsweredCallByCallScoredVerdictFirstAndKept) {
    curso::CursoWindow window(sound.Output(), clock, path);
    auto* panel = window.findChild<curso::PileupPanel*>();
    ASSERT_NE(panel, nullptr);
    QPushButton* pileup = nullptr;
    QPushButton* start = nullptr;
    for (QPushButton* b : window.findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("Pile-&up")) pileup = b;
        if (b->text() == QStringLiteral("&Começar")) start = b;
    }
    QLineEdit* answer = nullptr;
    for (QLineEdit* e : window.findChildren<QLineEdit*>())
        if (e->accessibleName() == QStringLiteral("Indicativo ouvido")) answer = e;
    QTextBrowser* result = nullptr;
    for (QTextBrowser* b : window.findChildren<QTextBrowser*>())
        if (b->accessibleName() == QStringLiteral("Resultado da cópia")) result = b;
    ASSERT_TRUE(pileup && start && answer && result);
    EXPECT_FALSE(answer->isEnabled()); // nothing to answer at rest

    pileup->click();
    ASSERT_EQ(sound.Plays().size(), 1u); // the first call of all the stations, one sound
    EXPECT_EQ(panel->Calling().size(), 3u);
    EXPECT_TRUE(answer->isEnabled());
    EXPECT_GT(sound.Plays().back().heard.Milliseconds(), 4000); // the calls and time to answer

    // A call no station has: the call goes on, nobody leaves.
    const std::vector<curso::PileupCaller> before = panel->Calling();
    answer->setText(QStringLiteral("XX0XX"));
    QTest::keyClick(answer, Qt::Key_Return);
    EXPECT_EQ(sound.Plays().size(), 1u);
    EXPECT_EQ(panel->Calling().size(), before.size());
    EXPECT_TRUE(answer->text().isEmpty()); // ready for the next try

    // A calling station's call, in lower case: it leaves, the others call again.
    const std::string answered = before[1].call;
    answer->setText(QString::fromStdString(answered).toLower());
    QTest::keyClick(answer, Qt::Key_Return);
    EXPECT_EQ(sound.Plays().size(), 2u);
    for (const curso::PileupCaller& c : panel->Calling())
        EXPECT_NE(c.call, answered);

    // Starting a copying round ends the pile-up: scored, verdict first, and kept.
    start->click();
    EXPECT_FALSE(panel->Running());
    start->click();
    const QString said = result->accessibleDescription();
    EXPECT_TRUE(said.startsWith(QStringLiteral("50 % das chamadas atendidas corretamente")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Certos: 1, errados: 1, perdidos")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Copiadas corretamente a "))) << said.toStdString();
    std::vector<curso::Round> kept;
    for (const curso::Round& r :
         KeptOnceLanded(path, [](const curso::Progress& p) { return !p.rounds.empty(); }).rounds)
        if (r.content == "pileup") kept.push_back(r);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].right, 1);
    EXPECT_EQ(kept[0].wrong, 1);
    // Progresso shows it apart from the copying rounds.
    QStringList progress;
    for (QLabel* label : window.findChildren<QLabel*>())
        progress << label->text();
    EXPECT_EQ(progress.filter(QStringLiteral("Pile-up (último de 1): 1 certos")).size(), 1)
        << progress.join(u'|').toStdString();
}

TEST_F(CursoWindowFixture, APileupIsNotPlayedWithoutSoundAndOneClosedMidwayIsKept) {
    QPushButton* pileup = nullptr;
    QLineEdit* answer = nullptr;
    {
        curso::CursoWindow window(sound.Output(), clock, path);
        auto* panel = window.findChild<curso::PileupPanel*>();
        ASSERT_NE(panel, nullptr);
        for (QPushButton* b : window.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Pile-&up")) pileup = b;
        for (QLineEdit* e : window.findChildren<QLineEdit*>())
            if (e->accessibleName() == QStringLiteral("Indicativo ouvido")) answer = e;
        ASSERT_TRUE(pileup && answer);

        // No server: nothing plays, nothing runs, and the window says why.
        window.ShowSoundAvailable(false);
        pileup->click();
        EXPECT_TRUE(sound.Plays().empty());
        EXPECT_FALSE(panel->Running());
        EXPECT_EQ(pileup->text(), QStringLiteral("Pile-&up"));
        QStringList lines;
        for (QLabel* label : window.findChildren<QLabel*>())
            if (label->isVisibleTo(&window)) lines << label->text();
        EXPECT_EQ(lines.filter(QStringLiteral("a rodada não foi tocada")).size(), 1)
            << lines.join(u'|').toStdString();

        // Sound back: a call answered right, then the window is closed in the middle.
        window.ShowSoundAvailable(true);
        pileup->click();
        ASSERT_TRUE(panel->Running());
        ASSERT_FALSE(panel->Calling().empty());
        answer->setText(QString::fromStdString(panel->Calling().front().call));
        QTest::keyClick(answer, Qt::Key_Return);
        EXPECT_TRUE(window.close());
    }
    std::vector<curso::Round> kept;
    for (const curso::Round& r : curso::LoadProgress(path).progress.rounds)
        if (r.content == "pileup") kept.push_back(r);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].right, 1);
}

// A short screen (a laptop's 768 pixels under a style with tall controls): the window can
// be made as short as that, and every control can still be reached, brought into view when
// it takes the focus.
TEST_F(CursoWindowFixture, OnAShortScreenThePagesScrollAndTheFocusedControlIsShown) {
    curso::CursoWindow window(sound.Output(), clock, path);
    window.show();
    const int whole = window.sizeHint().height();
    window.resize(window.width(), whole / 2);
    QApplication::processEvents();
    EXPECT_LE(window.height(), whole / 2 + 1);
    auto* tabs = window.findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    QLineEdit* answer = nullptr;
    for (QLineEdit* e : window.findChildren<QLineEdit*>())
        if (e->accessibleName() == QStringLiteral("Indicativo ouvido")) answer = e;
    ASSERT_NE(answer, nullptr);
    auto* page = qobject_cast<QAbstractScrollArea*>(tabs->currentWidget());
    ASSERT_NE(page, nullptr);
    const auto shown = [&] {
        const QRect at(answer->mapTo(page->viewport(), QPoint(0, 0)), answer->size());
        return page->viewport()->rect().contains(at);
    };
    EXPECT_FALSE(shown()); // the last row is below the fold at first
    answer->setEnabled(true);
    answer->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_TRUE(shown());
}

// The loophole of a second Corrigir: after a failed round the sheet shows the answer; the
// learner copies it and corrects again. The score stays the first one, the lesson does not
// move on and the history keeps one round.
TEST_F(CursoWindowFixture, ASecondCorrigirShowsTheFirstScoreAndCannotPassTheLesson) {
    curso::CursoWindow window(sound.Output(), clock, path);
    window.show();
    QPushButton* start = Button(window, QStringLiteral("&Começar"));
    QPushButton* correct = Button(window, QStringLiteral("C&orrigir"));
    QPushButton* next = Button(window, QStringLiteral("&Próxima lição"));
    auto* copy = Named<QPlainTextEdit>(window, QStringLiteral("Sua cópia (digite o que ouvir)"));
    auto* result = Named<QTextBrowser>(window, QStringLiteral("Resultado da cópia"));
    ASSERT_TRUE(start && correct && next && copy && result);

    start->click();
    QTest::qWait(2500); // a few characters sound; Corrigir stops the round there
    copy->setPlainText(QStringLiteral("XXXX")); // none of lesson 1's K and M
    correct->click();
    const std::string sent = window.RoundText();
    ASSERT_FALSE(sent.empty());
    const QString first = result->accessibleDescription();
    ASSERT_TRUE(first.startsWith(QStringLiteral("Faltam"))) << first.toStdString();
    EXPECT_FALSE(next->isVisibleTo(&window));

    // The answer copied from the sheet, corrected again: the same score, and a word why.
    copy->setPlainText(QString::fromStdString(sent));
    correct->click();
    const QString second = result->accessibleDescription();
    EXPECT_TRUE(second.startsWith(QStringLiteral("Faltam"))) << second.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("a nota é a da primeira correção")))
        << second.toStdString();
    EXPECT_FALSE(second.contains(QStringLiteral("Aprovado"))) << second.toStdString();
    // The same summary ("… enviados certos …: nota 0,0 %") closes both.
    EXPECT_TRUE(second.endsWith(first.mid(first.lastIndexOf(QStringLiteral("nota")))))
        << second.toStdString();
    EXPECT_FALSE(next->isVisibleTo(&window));
    EXPECT_EQ(LessonBox(window)->value(), 1);
    // Saves land a moment later: once the first has, any second would have too.
    KeptOnceLanded(path, [](const curso::Progress& p) { return !p.rounds.empty(); });
    QTest::qWait(300);
    const std::vector<curso::Round> kept = curso::LoadProgress(path).progress.rounds;
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_LT(kept[0].right, kept[0].sent);
}

namespace {

// The loudest a sound is within 10 Hz of `pitch`. Every fourth sample is enough: the
// pile-up's sound lies under 2 kHz, its receiver filter's width.
double PeakAt(const HeardSound& heard, int pitch) {
    constexpr std::size_t Step = 4;
    std::vector<float> samples;
    for (std::size_t i = 0; i < heard.left.size(); i += Step)
        samples.push_back(static_cast<float>(heard.left[i]));
    double peak = 0;
    for (const double v : test::InBand(samples, pitch, 20, heard.rate / Step))
        peak = std::max(peak, std::abs(v));
    return peak;
}

} // namespace

// As on the air: "?" has every station call again, a part of a call with "?" only those
// whose call holds it; at lesson 1 the window says the calls use all the characters.
TEST_F(CursoWindowFixture, APileupRepeatsOnAQuestionMarkAllOrTheStationsThatMatch) {
    curso::CursoWindow window(sound.Output(), clock, path);
    auto* panel = window.findChild<curso::PileupPanel*>();
    auto* conditions = window.findChild<curso::ConditionsBox*>();
    ASSERT_TRUE(panel && conditions);
    curso::BandConditions quiet;
    quiet.noiseDb = curso::MaxNoiseDb; // the callers well over the noise, to tell them apart
    conditions->SetConditions(quiet);
    QPushButton* pileup = Button(window, QStringLiteral("Pile-&up"));
    auto* answer = Named<QLineEdit>(window, QStringLiteral("Indicativo ouvido"));
    auto* result = Named<QTextBrowser>(window, QStringLiteral("Resultado da cópia"));
    auto* status = Named<QLabel>(window, QStringLiteral("Andamento do pile-up"));
    ASSERT_TRUE(pileup && answer && result && status);

    pileup->click();
    EXPECT_TRUE(result->toPlainText().contains(
        QStringLiteral("A lição 1 ainda não tem algarismos, e todo indicativo de chamada tem "
                       "um: os indicativos usam todos os caracteres.")))
        << result->toPlainText().toStdString();
    const std::vector<curso::PileupCaller> callers = panel->Calling();
    ASSERT_EQ(sound.Plays().size(), 1u);
    const HeardSound first = sound.Plays().back().heard;

    answer->setText(QStringLiteral("?"));
    QTest::keyClick(answer, Qt::Key_Return);
    ASSERT_EQ(sound.Plays().size(), 2u); // all call again at once
    for (const curso::PileupCaller& c : callers)
        EXPECT_GT(PeakAt(sound.Plays().back().heard, c.pitch), 0.5 * PeakAt(first, c.pitch))
            << c.call;

    // The start of one call and "?": only the stations whose call holds it call again.
    const std::string part = callers[0].call.substr(0, 3);
    answer->setText(QString::fromStdString(part).toLower() + QLatin1Char('?'));
    QTest::keyClick(answer, Qt::Key_Return);
    ASSERT_EQ(sound.Plays().size(), 3u);
    const HeardSound repeat = sound.Plays().back().heard;
    for (const curso::PileupCaller& c : callers) {
        const bool matches = c.call.find(part) != std::string::npos;
        const double ratio = PeakAt(repeat, c.pitch) / PeakAt(first, c.pitch);
        if (matches)
            EXPECT_GT(ratio, 0.5) << c.call;
        else
            EXPECT_LT(ratio, 0.5) << c.call;
    }
    EXPECT_EQ(panel->Calling().size(), callers.size());
    EXPECT_TRUE(status->text().contains(QStringLiteral("Certos: 0, errados: 0, perdidos: 0")))
        << status->text().toStdString();
}

// A Palavras round at a lesson with too few words plays groups: the window says why when
// it begins and again with its score. The Ouvir button's tip says how often each character
// plays, as the help and the manual do.
TEST_F(CursoWindowFixture, ARoundThatFellBackToGroupsSaysWhyAndOuvirSaysHowOften) {
    curso::CursoWindow window(sound.Output(), clock, path);
    window.show();
    EXPECT_TRUE(Button(window, QStringLiteral("Ouv&ir a lição"))
                    ->toolTip()
                    .contains(QStringLiteral("três vezes")));
    QComboBox* content = nullptr; // the copying tab's, whose first item is the groups
    for (QComboBox* box : window.findChildren<QComboBox*>())
        if (box->itemText(0) == QStringLiteral("Grupos de cinco da lição")) content = box;
    ASSERT_NE(content, nullptr);
    content->setCurrentIndex(content->findText(QStringLiteral("Palavras")));
    Button(window, QStringLiteral("&Começar"))->click();
    const QString why = QStringLiteral("A lição 1 tem poucas palavras só com os seus caracteres; "
                                       "esta rodada toca grupos.");
    EXPECT_EQ(VisibleLabels(window).filter(why).size(), 1)
        << VisibleLabels(window).join(u'|').toStdString();
    QTest::qWait(1500);
    Named<QPlainTextEdit>(window, QStringLiteral("Sua cópia (digite o que ouvir)"))
        ->setPlainText(QStringLiteral("K"));
    Button(window, QStringLiteral("C&orrigir"))->click();
    const QString said =
        Named<QTextBrowser>(window, QStringLiteral("Resultado da cópia"))->accessibleDescription();
    EXPECT_TRUE(said.contains(why)) << said.toStdString();
}
