// SPDX-License-Identifier: MIT
#include "app/MainWindow.h"

#include "morse/Morse.h"
#include "platform/qt/EngineText.h"
#include "support/RecordingSound.h"
#include "training/TrainingWindow.h"

#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tonegen;
using namespace morse;
using namespace training;

namespace {

struct MainWindowFixture : ::testing::Test {
    platform::VirtualClock clock;
    RecordingSound sound{&clock};
    std::unique_ptr<TForm1> form;
    MainWindowFixture() {
        form = std::make_unique<TForm1>(sound.Output(), clock);
        form->show();
        QApplication::setActiveWindow(form.get());
    }
};

TEST_F(MainWindowFixture, ControlsSitWhereTheLayoutPutsThem) {
    EXPECT_EQ(form->size(), QSize(533, 112));
    EXPECT_TRUE(form->windowTitle().startsWith("QUIVEL"));
    EXPECT_EQ(form->etexto->geometry(), QRect(52, 16, 465, 24));
    EXPECT_EQ(form->emorse->geometry(), QRect(52, 44, 465, 24));
    EXPECT_EQ(form->Edit3->geometry(), QRect(52, 72, 21, 24));
    EXPECT_EQ(form->SpinEdit1->geometry(), QRect(128, 72, 69, 22));
    EXPECT_EQ(form->SpinEdit2->geometry(), QRect(300, 72, 69, 22));
    EXPECT_EQ(form->Som->geometry(), QRect(476, 72, 41, 25));
    EXPECT_EQ(form->Button1->geometry(), QRect(396, 72, 49, 25));
    EXPECT_EQ(form->Som->text(), "&Som");
    EXPECT_EQ(form->Button1->text(), "&Treino");
    EXPECT_EQ(form->Label4->text(), QString::fromUtf8("Frequência (Hz):"));
    EXPECT_TRUE(form->Edit3->isReadOnly());
    EXPECT_EQ(form->SpinEdit1->Value(), 100);
    EXPECT_EQ(form->SpinEdit2->Value(), 800);
    // Labels must not run into the control on their right.
    EXPECT_LE(form->Label4->geometry().right(), 299);
    EXPECT_LE(form->Label5->geometry().right(), 51);
    EXPECT_LE(form->Label3->geometry().right(), 127);
    // Tab order: etexto, emorse, Som, SpinEdit1, Edit3, Button1, SpinEdit2, as Tab walks it
    // (a spin edit's focus sits in its inner text field).
    QWidget* expected[] = {form->emorse,  form->Som,       form->SpinEdit1, form->Edit3,
                           form->Button1, form->SpinEdit2, form->etexto};
    form->etexto->setFocus();
    for (QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_TRUE(focused == next || focused->parentWidget() == next)
            << "expected " << next->metaObject()->className() << ", got "
            << focused->metaObject()->className();
    }
}

TEST_F(MainWindowFixture, CaptionsFitWithTheShippedFontAndSomIsDrawnAsDefault) {
    EXPECT_EQ(QFontInfo(form->font()).family(), "Liberation Sans");
    EXPECT_EQ(QFontInfo(form->etexto->font()).family(), "Liberation Mono");
    // Each caption whole, and clear of the field on its right.
    const std::pair<QLabel*, QWidget*> captions[] = {{form->Label1, form->emorse},
                                                     {form->Label2, form->etexto},
                                                     {form->Label3, form->SpinEdit1},
                                                     {form->Label4, form->SpinEdit2},
                                                     {form->Label5, form->Edit3}};
    for (auto [label, field] : captions) {
        const int textWidth = QFontMetrics(label->font()).horizontalAdvance(label->text());
        EXPECT_LE(textWidth, label->width()) << label->text().toStdString();
        EXPECT_LT(label->x() + textWidth, field->x()) << label->text().toStdString();
    }
    for (QPushButton* button : {form->Som, form->Button1}) {
        const QString caption = button->text().remove('&');
        EXPECT_LE(QFontMetrics(button->font()).horizontalAdvance(caption) + 8, button->width());
    }
    // The same button without the default mark draws differently.
    QPushButton plain(form->Som->text(), form.get());
    plain.setGeometry(QRect({0, 0}, form->Som->size()));
    EXPECT_NE(plain.grab().toImage(), form->Som->grab().toImage());
}

TEST_F(MainWindowFixture, ToneGen1CarriesItsStoredSettingsAndFollowsTheFrequencyField) {
    EXPECT_EQ(form->ToneGen1->Frequency(), 800);
    EXPECT_EQ(form->ToneGen1->Duration(), 1000);
    EXPECT_TRUE(form->ToneGen1->Loop());
    EXPECT_EQ(form->ToneGen1->PartialFrequency(tgAMLevel8), 4.0f);
    form->SpinEdit2->setText("5");
    EXPECT_EQ(form->ToneGen1->Frequency(), 20);
    form->SpinEdit2->setText("");
    EXPECT_EQ(form->ToneGen1->Frequency(), 20);
    form->SpinEdit2->setText("1200");
    EXPECT_EQ(form->ToneGen1->Frequency(), 1200);
}

TEST_F(MainWindowFixture, KeyReleaseInEitherFieldTranslatesIntoTheOther) {
    form->etexto->setFocus();
    QTest::keyClicks(form->etexto, "sos");
    EXPECT_EQ(form->emorse->text(), "... ___ ...");
    EXPECT_EQ(form->etexto->text(), "sos") << "the typed field keeps lower case";
    EXPECT_EQ(form->emorse->cursorPosition(), form->emorse->text().size());
    EXPECT_FALSE(form->emorse->hasSelectedText());

    form->emorse->selectAll();
    QTest::keyClick(form->etexto, Qt::Key_Shift); // changes nothing, still translates
    EXPECT_FALSE(form->emorse->hasSelectedText());

    form->emorse->setFocus();
    form->emorse->setText("._  _...");
    EXPECT_EQ(form->etexto->text(), "sos") << "text set by the program runs no handler";
    QTest::keyClick(form->emorse, Qt::Key_End);
    EXPECT_EQ(form->etexto->text(), "A B");
    EXPECT_EQ(form->etexto->cursorPosition(), 3);
}

// A key that moves the focus, or copies, changes neither field: its release must not
// rewrite the other field from a translation, which loses accents, lower case and codes
// that are not in the table.
TEST_F(MainWindowFixture, KeysThatChangeNothingNeverRewriteTheUsersText) {
    const QString typed = QString::fromUtf8("ação olá, mundo!");
    const QString handTyped = QStringLiteral("... ._._._._ ___");
    struct Case {
        const char* what;
        QLineEdit* TForm1::*from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {"Tab from Texto", &TForm1::etexto, Qt::Key_Tab, Qt::NoModifier},
        {"Shift+Tab from Morse", &TForm1::emorse, Qt::Key_Backtab, Qt::ShiftModifier},
        {"Ctrl+A in Morse", &TForm1::emorse, Qt::Key_A, Qt::ControlModifier},
        {"Ctrl+C in Morse", &TForm1::emorse, Qt::Key_C, Qt::ControlModifier},
        {"Left in Morse", &TForm1::emorse, Qt::Key_Left, Qt::NoModifier},
        {"Left in Texto", &TForm1::etexto, Qt::Key_Left, Qt::NoModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The user typed a code of their own into the Morse field, then accented text.
        // (QTest types ASCII only; End makes the key release that follows the typing.)
        form->emorse->setFocus();
        form->emorse->setText(handTyped);
        QTest::keyClick(form->emorse, Qt::Key_End);
        const QString plain = form->etexto->text(); // the translation of the hand-typed code
        form->etexto->setFocus();
        form->etexto->setText(typed);
        QTest::keyClick(form->etexto, Qt::Key_End);
        const QString morse = form->emorse->text();
        ASSERT_EQ(morse.toStdString(), TextToMorse(platform::ToEngineText(typed)));
        ASSERT_NE(plain, typed);

        QLineEdit* from = form.get()->*c.from;
        from->setFocus();
        QTest::keyPress(from, c.key, c.modifiers);
        // The release goes wherever the press put the focus.
        QTest::keyRelease(QApplication::focusWidget(), c.key, c.modifiers);
        EXPECT_EQ(form->etexto->text(), typed);
        EXPECT_EQ(form->emorse->text(), morse);
    }
}

// Text pasted with the mouse into Morse waits for a key released there. Tab from Texto
// moves the focus to Morse on its press, so its release lands in Morse: that release was
// not the user's key in Morse and must not rewrite the typed text from the paste.
TEST_F(MainWindowFixture, AReleaseWhosePressWasInTheOtherFieldRewritesNothing) {
    const QString typed = QString::fromUtf8("olá");
    form->etexto->setFocus();
    form->etexto->setText(typed);
    QTest::keyClick(form->etexto, Qt::Key_End);
    form->emorse->setText(QStringLiteral("...")); // pasted with the mouse: no key in Morse
    QTest::keyPress(form->etexto, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form->emorse);
    QTest::keyRelease(form->emorse, Qt::Key_Tab);
    EXPECT_EQ(form->etexto->text(), typed);
    // A key of the user's own in Morse then translates the paste, as any key there does.
    QTest::keyClick(form->emorse, Qt::Key_End);
    EXPECT_EQ(form->etexto->text(), "S");
}

TEST_F(MainWindowFixture, FieldsOfAnyLengthStayTranslationsOfEachOther) {
    // 6000 zeros: 35999 characters of Morse, past the 32767 a line edit holds by default.
    form->etexto->setFocus();
    form->etexto->setText(QString(6000, '0'));
    QTest::keyClick(form->etexto, Qt::Key_End);
    EXPECT_EQ(form->emorse->text().size(), 35999);
    EXPECT_EQ(form->emorse->text().toStdString(), TextToMorse(std::string(6000, '0')));
    // One Backspace in the Morse field takes one element, not the user's text.
    form->emorse->setFocus();
    QTest::keyClick(form->emorse, Qt::Key_End);
    QTest::keyClick(form->emorse, Qt::Key_Backspace);
    const std::string shortened = TextToMorse(std::string(6000, '0')).substr(0, 35998);
    EXPECT_EQ(form->etexto->text().toStdString(), MorseToText(shortened));
    EXPECT_TRUE(form->etexto->text().startsWith(QString(5999, '0')));

    // A mebibyte of text, typed into or pasted.
    const std::string mebibyte(1 << 20, 'e');
    form->etexto->setFocus();
    form->etexto->setText(QString::fromStdString(mebibyte));
    QTest::keyClick(form->etexto, Qt::Key_End);
    EXPECT_EQ(form->etexto->text().size(), 1 << 20);
    EXPECT_EQ(form->emorse->text().toStdString(), TextToMorse(mebibyte));
}

TEST_F(MainWindowFixture, CharactersOutsideLatin1NeverBecomeTableCharacters) {
    form->etexto->setFocus();
    form->etexto->setText(QString::fromUtf8("a€ł😀b"));
    QTest::keyClick(form->etexto, Qt::Key_End);
    EXPECT_EQ(form->emorse->text(), "._ _...");
    EXPECT_EQ(platform::ToEngineText(QString::fromUtf8("€")),
              std::string(1, platform::UnmappableByte));
}

TEST_F(MainWindowFixture, EnterPressesSomExceptOnButton1) {
    QSignalSpy som(form->Som, &QPushButton::clicked);
    for (QWidget* w :
         {static_cast<QWidget*>(form->etexto), static_cast<QWidget*>(form->emorse),
          static_cast<QWidget*>(form->SpinEdit1), static_cast<QWidget*>(form->SpinEdit2)}) {
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Return);
    }
    EXPECT_EQ(som.count(), 4);
    QTest::keyClick(form->etexto, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(som.count(), 4) << "Shift+Enter is not the default button";
    QTest::keyClick(form->emorse, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(som.count(), 5) << "the keypad's Enter too";
    som.clear();

    // Button1 opens the modal training window; here it only has to be reached.
    QSignalSpy training(form->Button1, &QPushButton::clicked);
    form->Button1->setFocus();
    QTest::keyClick(form->Button1, Qt::Key_Return);
    QTest::keyClick(form->Button1, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(training.count(), 2);
    EXPECT_EQ(som.count(), 0);
    QTest::keyClick(form->Button1, Qt::Key_S);
    EXPECT_EQ(som.count(), 1) << "the access letter alone on a button";
}

// In the key field Enter is a key like any other: held, it keys; it never presses Som.
TEST_F(MainWindowFixture, EnterInTheKeyFieldKeys) {
    QSignalSpy som(form->Som, &QPushButton::clicked);
    form->Edit3->setFocus();
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Return, Qt::NoModifier},
                                         std::pair{Qt::Key_Enter, Qt::KeypadModifier}}) {
        clock.Advance(1000);
        QTest::keyPress(form->Edit3, key, modifiers);
        clock.Advance(300);
        QTest::keyRelease(form->Edit3, key, modifiers);
    }
    EXPECT_EQ(som.count(), 0);
    EXPECT_EQ(form->emorse->text(), "_ _");
    EXPECT_EQ(form->etexto->text(), "TT");
}

// Closing the window while Som plays ends the sound with the character under way: nothing
// sounds after the close.
TEST_F(MainWindowFixture, ClosingTheWindowStopsThePlayback) {
    form->emorse->setText("... ___ ...");
    std::size_t playsAtClose = 0;
    // The playback lets pending events run before each character: the close arrives then.
    QTimer::singleShot(0, form.get(), [&] {
        playsAtClose = sound.Plays().size();
        form->close();
    });
    form->Som->click();
    EXPECT_FALSE(form->Playback.MorsePlaying);
    EXPECT_EQ(sound.Plays().size(), playsAtClose) << "no element after the close";
    ASSERT_FALSE(sound.calls.empty());
    EXPECT_EQ(sound.calls.back().image, nullptr) << "the last call stops the sound";
}

// Som from the keyboard sounds as soon as from a click: no 100 ms button animation first.
TEST_F(MainWindowFixture, AltSPressesSomAtOnce) {
    form->emorse->setText(".");
    form->etexto->setFocus();
    QSignalSpy som(form->Som, &QPushButton::clicked);
    QTest::keyClick(form->etexto, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(som.count(), 1) << "clicked before any timer ran";
    EXPECT_EQ(sound.Plays().size(), 1u);
}

TEST_F(MainWindowFixture, SomPlaysTheMorseFieldOnTheClock) {
    form->emorse->setText("._");
    form->Som->click();
    EXPECT_EQ(clock.Now(), 600u);
    EXPECT_EQ(sound.Plays().size(), 2u);
    EXPECT_FALSE(form->Playback.MorsePlaying);
}

TEST_F(MainWindowFixture, KeyFieldKeysElementsAndTheTextFollows) {
    form->Edit3->setFocus();
    QTest::keyPress(form->Edit3, Qt::Key_A);
    clock.Advance(100);
    QTest::keyRelease(form->Edit3, Qt::Key_A);
    QApplication::processEvents(); // the release waits one turn for an auto-repeat twin
    QTest::keyPress(form->Edit3, Qt::Key_A);
    clock.Advance(300);
    QTest::keyRelease(form->Edit3, Qt::Key_A);
    QApplication::processEvents();
    EXPECT_EQ(form->emorse->text(), "._");
    EXPECT_EQ(form->etexto->text(), "A");
    EXPECT_EQ(form->Edit3->text(), "") << "the key field never shows what is typed";
    QTest::keyClick(form->Edit3, Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(form->emorse->text(), "._  ");
}

// A key held in the key field when the focus leaves it: its release goes elsewhere, so the
// tone must stop with the focus, and the next press must key afresh.
TEST_F(MainWindowFixture, FocusLeavingTheKeyFieldEndsTheHold) {
    form->Edit3->setFocus();
    QTest::keyPress(form->Edit3, Qt::Key_A);
    clock.Advance(300);
    ASSERT_EQ(sound.Plays().size(), 1u);
    ASSERT_NE(sound.calls.back().image, nullptr) << "the tone sounds while the key is held";
    form->etexto->setFocus();
    ASSERT_FALSE(sound.calls.empty());
    EXPECT_EQ(sound.calls.back().image, nullptr) << "the tone stops with the focus";
    EXPECT_EQ(sound.calls.back().at, 300u);
    EXPECT_EQ(form->emorse->text(), "_") << "the press keys what was heard";

    // Back in the key field, a tap is a dot of its own, not the rest of the old hold.
    form->Edit3->setFocus();
    clock.Advance(100);
    QTest::keyPress(form->Edit3, Qt::Key_B);
    clock.Advance(50);
    QTest::keyRelease(form->Edit3, Qt::Key_B);
    QApplication::processEvents();
    EXPECT_EQ(form->emorse->text(), "_.");
    EXPECT_EQ(sound.Plays().size(), 2u);
}

// The key held when the focus left stays the key field's: its repeats and its release
// type nothing into the text field and rewrite nothing; the next press there is typing.
TEST_F(MainWindowFixture, AKeyHeldWhenTheFocusLeavesTypesNothingElsewhere) {
    form->Edit3->setFocus();
    QTest::keyPress(form->Edit3, Qt::Key_A);
    clock.Advance(300);
    form->etexto->setFocus();
    for (int i = 0; i < 5; ++i) {
        QTest::keyPress(form->etexto, Qt::Key_A); // as X11 repeats a held key
        QKeyEvent marked(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a", true);
        QApplication::sendEvent(form->etexto, &marked);
    }
    QTest::keyRelease(form->etexto, Qt::Key_A);
    EXPECT_EQ(form->etexto->text(), "T") << "only the keyed dash's translation";
    EXPECT_EQ(form->emorse->text(), "_");
    QTest::keyClick(form->etexto, Qt::Key_A);
    EXPECT_EQ(form->etexto->text(), "Ta") << "a new press types";
}

TEST_F(MainWindowFixture, AHeldKeysRepeatsKeyOneElement) {
    form->Edit3->setFocus();
    QTest::keyPress(form->Edit3, Qt::Key_A);
    for (int i = 0; i < 20; ++i) {
        clock.Advance(40);
        // What X11 sends for a held key once asked for detectable auto-repeat: presses alone.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        press.setTimestamp(1000 + i);
        QApplication::sendEvent(form->Edit3, &press);
    }
    QTest::keyRelease(form->Edit3, Qt::Key_A);
    EXPECT_EQ(form->emorse->text(), "_");
    EXPECT_EQ(sound.Plays().size(), 1u) << "one unbroken tone";
}

// A translation rewrites the other field whole; what it replaced is one Ctrl+Z away, and
// the undo is a change like typing: the field it happened in is not rewritten again.
TEST_F(MainWindowFixture, EveryRewriteCanBeUndoneAndRedone) {
    const QString typed = QString::fromUtf8("ação Çü");
    form->etexto->setFocus();
    form->etexto->insert(typed);
    QTest::keyClick(form->etexto, Qt::Key_End);
    form->emorse->setFocus();
    QTest::keyClick(form->emorse, Qt::Key_End);
    QTest::keyClick(form->emorse, Qt::Key_Period);
    const QString rewritten = form->etexto->text();
    ASSERT_EQ(rewritten, "AOE");

    form->etexto->setFocus();
    QTest::keyClick(form->etexto, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form->etexto->text(), typed) << "accents and lower case back";
    EXPECT_EQ(form->emorse->text(), "._ ___ ") << "the Morse field follows the undo";
    QTest::keyClick(form->etexto, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form->etexto->text(), rewritten);
    QTest::keyClick(form->etexto, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(form->etexto, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(form->etexto->text(), rewritten);
}

// The key field's edits, Delete included, are undone in the field they changed.
TEST_F(MainWindowFixture, TheKeyFieldsEditsCanBeUndone) {
    form->emorse->setFocus();
    QTest::keyClicks(form->emorse, "... ___ ...");
    form->Edit3->setFocus();
    QTest::keyClick(form->Edit3, Qt::Key_Delete);
    ASSERT_EQ(form->emorse->text(), "");
    ASSERT_EQ(form->etexto->text(), "");
    form->emorse->setFocus();
    QTest::keyClick(form->emorse, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form->emorse->text(), "... ___ ...");
    EXPECT_EQ(form->etexto->text(), "SOS") << "the text follows the undone Morse";
}

// Without sound the window says so in a line that takes no focus, at every loss, and the
// line goes when sound comes back.
TEST_F(MainWindowFixture, NoSoundIsSaidAtEveryLossAndGoesWhenSoundIsBack) {
    const auto notice = [&]() -> QLabel* {
        for (QLabel* label : form->findChildren<QLabel*>())
            if (label->isVisible() && label->text().startsWith("Sem som")) return label;
        return nullptr;
    };
    form->emorse->setFocus();
    EXPECT_EQ(notice(), nullptr);
    form->ShowSoundAvailable(false);
    ASSERT_NE(notice(), nullptr);
    EXPECT_EQ(notice()->text(), QString::fromUtf8("Sem som: nenhum servidor de som responde."));
    EXPECT_TRUE(form->emorse->hasFocus()) << "the notice takes no focus";
    const QRect shown = notice()->geometry();
    for (QWidget* control : form->findChildren<QWidget*>()) {
        if (control == notice() || control->parent() != form.get() || !control->isVisible())
            continue;
        EXPECT_FALSE(shown.intersects(control->geometry())) << "a control is covered";
    }
    form->ShowSoundAvailable(true);
    EXPECT_EQ(notice(), nullptr);
    form->ShowSoundAvailable(false);
    EXPECT_NE(notice(), nullptr) << "a later loss is said again";
    form->ShowSoundAvailable(false);
    EXPECT_NE(notice(), nullptr) << "and stays while sound is away";
}

} // namespace
