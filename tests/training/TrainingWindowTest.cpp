// SPDX-License-Identifier: MIT
#include "training/TrainingWindow.h"

#include "platform/qt/SpinEdit.h"
#include "support/RecordingSound.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tonegen;
using namespace morse;
using namespace training;

namespace {

// Drives the training window through its keys, buttons and timer handler, and checks the verdict
// shown, the place in the quiz and the tones played. The tone generator plays into a recording
// sound tied to a virtual clock, so playing time can be measured without waiting for it. Timer1 is
// a real Qt timer: showing the form arms it, so tests that check whether an action arms it stop it
// first.
struct TrainingWindowFixture : ::testing::Test {
    platform::VirtualClock clock;
    RecordingSound sound{&clock};
    TToneGen tone{sound.Output()};
    platform::TSpinEdit elementLength;
    // Declared last and so destroyed first, while the tone, the clock and the length field handed
    // to it still exist.
    std::unique_ptr<TForm2> form;

    TrainingWindowFixture() {
        tone.SetLoop(true);
        elementLength.SetValue(10);
        form = std::make_unique<TForm2>(TimedTone{tone, clock}, elementLength);
        form->show();
        // Without an active window no widget has the keyboard focus, and
        // QApplication::focusWidget() would return null.
        QApplication::setActiveWindow(form.get());
    }

    // The tone starts of the code the timer plays now.
    std::size_t PlayTimer() {
        // Calls the handler directly instead of waiting out the interval. The recorded calls are
        // cleared first, so the count covers this one character only.
        EXPECT_TRUE(form->Timer1->isActive());
        sound.calls.clear();
        form->Timer1Timer();
        return sound.Plays().size();
    }
    void Type(char c) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(), c);
    }
    // Pixels of the verdict label, as drawn, that have exactly this colour.
    int DrawnPixels(QColor colour) const {
        // In RGB32 every pixel reads as opaque, which makes it comparable with QColor::rgb(),
        // whose alpha is also full.
        const QImage image = form->Label1->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixel(x, y) == colour.rgb();
        return count;
    }
    void ExpectDrawnIn(QColor colour) const {
        // Smoothed glyph edges have blended colours and do not count, so a minimum is asked for
        // rather than an exact number of pixels.
        EXPECT_GT(DrawnPixels(colour), 20) << colour.name().toStdString();
        EXPECT_EQ(DrawnPixels(Qt::black), 0) << "no text in the plain text colour";
    }
};

TEST_F(TrainingWindowFixture, LayoutAndOpening) {
    EXPECT_EQ(form->windowTitle(), "Treinar");
    EXPECT_EQ(form->size(), QSize(325, 101));
    EXPECT_EQ(form->RadioGroup1->geometry(), QRect(140, 4, 177, 89));
    EXPECT_EQ(form->Bnsei->text(), QString::fromUtf8("Não sei"));
    EXPECT_EQ(form->ItemIndex(), 0);
    EXPECT_EQ(form->Quiz.TrainingOrder.size(), 26u) << "showing starts a new order";
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_EQ(form->Timer1->interval(), 500);
    const std::size_t tones = PlayTimer();
    // One tone starts for each dot or dash, so a code of three symbols gives three plays.
    EXPECT_EQ(tones, form->Quiz.AskedCharacter().Code.size());
    EXPECT_FALSE(form->Timer1->isActive());
    const char asked = form->Quiz.AskedCharacter().Letter;
    EXPECT_TRUE(asked >= 'A' && asked <= 'Z') << "the letters are the set shown first: " << asked;
}

TEST_F(TrainingWindowFixture, VerdictsAndTheirColours) {
    const char asked = form->Quiz.AskedCharacter().Letter;
    // Showing the form armed the timer. Stopped here, it can only be active below because the
    // wrong answer armed it.
    form->Timer1->stop();
    // Any letter but the asked one will do: Q, or W when Q itself is asked.
    const char wrong = asked == 'Q' ? 'W' : 'Q';
    form->FormKeyPress(wrong);
    EXPECT_EQ(form->Label1->text(), "Errado");
    ExpectDrawnIn(QColor(255, 0, 0));
    EXPECT_EQ(form->Quiz.AskedCharacter().Letter, asked) << "the same character is asked again";
    EXPECT_TRUE(form->Timer1->isActive());

    form->FormKeyPress(static_cast<char>(asked - 'A' + 'a'));
    EXPECT_EQ(form->Label1->text(), "Certo");
    ExpectDrawnIn(QColor(0, 128, 0));
    EXPECT_EQ(form->Quiz.TrainingIndex, 1);

    // Read before the click, because giving up moves the quiz on and AskedCharacter() then returns
    // the character after this one.
    const char next = form->Quiz.AskedCharacter().Letter;
    form->BnseiClick();
    EXPECT_EQ(form->Label1->text(), QString(QChar(next)));
    ExpectDrawnIn(QColor(0, 0, 255));
    EXPECT_EQ(form->Quiz.TrainingIndex, 2);
}

TEST_F(TrainingWindowFixture, OnlyATypedCharacterIsAnAnswer) {
    // With the timer stopped and the label still empty, any key taken as an answer would show in
    // one of the checks below.
    form->Timer1->stop();
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } rows[] = {
        {"Tab", Qt::Key_Tab, Qt::NoModifier},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier},
        {"Alt+A", Qt::Key_A, Qt::AltModifier},
        {"Ctrl+A", Qt::Key_A, Qt::ControlModifier},
        {"Ctrl+Alt+E", Qt::Key_E, Qt::ControlModifier | Qt::AltModifier},
    };
    for (const auto& row : rows) {
        // Looked up again for every row, since the Tab rows move the focus to another widget.
        QWidget* before = QApplication::focusWidget();
        ASSERT_NE(before, nullptr);
        QTest::keyClick(before, row.key, row.modifiers);
        EXPECT_EQ(form->Label1->text(), "") << row.name << " gave a verdict";
        EXPECT_FALSE(form->Timer1->isActive()) << row.name << " armed a replay";
        EXPECT_EQ(form->Quiz.TrainingIndex, 0) << row.name;
        if (row.key == Qt::Key_Tab || row.key == Qt::Key_Backtab) {
            EXPECT_NE(QApplication::focusWidget(), before) << row.name << " moves the focus";
        }
    }
}

TEST_F(TrainingWindowFixture, CaptionsFitWithTheShippedFont) {
    // Checked first because the widths measured below hold only for this font.
    EXPECT_EQ(QFontInfo(form->font()).family(), "Liberation Sans");
    for (int i = 0; i < 3; ++i) {
        QRadioButton* item = form->RadioItem(i);
        EXPECT_LE(item->sizeHint().width(), item->width()) << item->text().toStdString();
        EXPECT_LE(item->geometry().right(), form->RadioGroup1->contentsRect().right());
    }
    const QFontMetrics metrics(form->font());
    // The caption must leave 8 pixels of the button's width free, and the group title below 16: a
    // caption 40 pixels wide needs a button of at least 48.
    EXPECT_LE(metrics.horizontalAdvance(form->Bnsei->text()) + 8, form->Bnsei->width());
    EXPECT_LE(metrics.horizontalAdvance(form->RadioGroup1->title()) + 16,
              form->RadioGroup1->width());
}

TEST_F(TrainingWindowFixture, SpaceGivesNoVerdictButPressesTheFocusedButton) {
    form->Bnsei->setFocus();
    form->Timer1->stop();
    QTest::keyClick(form->Bnsei, Qt::Key_Space);
    // The button gives the answer away and moves from place 0 to 1; a Space judged as a wrong
    // answer would have left the place at 0.
    EXPECT_EQ(form->Quiz.TrainingIndex, 1) << "Space pressed Não sei";
    EXPECT_NE(form->Label1->text(), "Errado");
}

TEST_F(TrainingWindowFixture, EnterOnTheButtonPressesItAndOnARadioButtonIsAnAnswer) {
    form->Bnsei->setFocus();
    QTest::keyClick(form->Bnsei, Qt::Key_Return);
    EXPECT_EQ(form->Quiz.TrainingIndex, 1);
    form->RadioItem(0)->setFocus();
    // The radio button does not use Enter, so the key reaches the form as an answer. It is wrong,
    // and the place stays at 1.
    QTest::keyClick(form->RadioItem(0), Qt::Key_Return);
    EXPECT_EQ(form->Label1->text(), "Errado");
    EXPECT_EQ(form->Quiz.TrainingIndex, 1);
}

TEST_F(TrainingWindowFixture, ArmingAnArmedTimerChangesNothing) {
    form->Timer1->stop();
    form->FormKeyPress('#');
    // At most 500 ms. After the 120 ms wait about 380 should be left, well under 500 - 50; a
    // restarted timer would be back near 500 and fail. The margin of 50 allows for timer
    // inaccuracy.
    const int remaining = form->Timer1->remainingTime();
    QTest::qWait(120);
    form->FormKeyPress('#');
    EXPECT_LT(form->Timer1->remainingTime(), remaining - 50) << "not restarted";
}

TEST_F(TrainingWindowFixture, SelectingAnotherSetStartsItsOrderAndKeepsTheVerdict) {
    form->FormKeyPress('#');
    // The new order has 48 entries and begins at place 0, while the label keeps the verdict on the
    // character asked before.
    form->RadioItem(2)->click();
    EXPECT_EQ(form->Quiz.TrainingOrder.size(), 48u);
    EXPECT_EQ(form->Quiz.TrainingIndex, 0);
    EXPECT_EQ(form->Label1->text(), "Errado");
}

TEST_F(TrainingWindowFixture, EscClosesWithoutVerdictAndTheTimerStaysArmed) {
    form->Timer1->stop();
    // The wrong answer both sets the label and arms the timer, so the checks after closing can
    // tell that Esc changed neither.
    form->FormKeyPress('#');
    QTest::keyClick(form->Bnsei, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_EQ(form->Label1->text(), "Errado");
}

// The element length is read from the main window's field at every character: a changed
// field is heard at the next one, and a length below zero counts as zero (no wait at all).
TEST_F(TrainingWindowFixture, PlaysAtTheElementLengthReadForEverySymbol) {
    form->Timer1->stop();
    form->Quiz.TrainingIndex = 0;
    const std::string code(form->Quiz.AskedCharacter().Code);
    std::uint64_t units = 0; // a dot and its gap are 2 units, a dash and its gap 4
    for (char c : code)
        units += c == '.' ? 2 : 4;
    // For a code of one dot and one dash, units is 2 + 4 = 6: the waits are 360 ms at length 60,
    // 150 ms at 25 and none at -5.
    for (const auto& [length, wait] :
         {std::pair{60, 60 * units}, std::pair{25, 25 * units}, std::pair{-5, std::uint64_t{0}}}) {
        elementLength.SetValue(length);
        // Playing disarms the timer and PlayTimer() expects it armed, so each round starts it
        // again.
        form->Timer1->start();
        const std::uint64_t before = clock.Now();
        PlayTimer();
        EXPECT_EQ(clock.Now() - before, wait) << length << " ms per element";
    }
}

} // namespace
