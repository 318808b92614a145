// SPDX-License-Identifier: MIT
// Help as the user finds it: F1 in any window of either program opens a help window that
// names the version and the licence, and every control says what it does in a tooltip.
#include "app/MainWindow.h"
#include "curso/CursoWindow.h"
#include "support/RecordingSound.h"
#include "training/TrainingWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace training;

namespace {

// The help window open over `window`, if any.
QTextBrowser* OpenHelp(QWidget& window) {
    for (QWidget* w : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isWindow() && w->isVisible())
            if (auto* text = w->findChild<QTextBrowser*>()) return text;
    return nullptr;
}

int OpenHelpWindows(QWidget& window) {
    int count = 0;
    for (QWidget* w : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        count += w->isWindow() && w->isVisible() && w->findChild<QTextBrowser*>() != nullptr;
    return count;
}

// F1 pressed where the focus is, as a user presses it.
void PressF1(QWidget& window) {
    QApplication::setActiveWindow(&window);
    QWidget* focus = window.focusWidget() ? window.focusWidget() : &window;
    QTest::keyClick(focus, Qt::Key_F1);
    QApplication::processEvents();
}

void ExpectHelpOpensOnF1(QWidget& window, const QString& program, const QString& control) {
    ASSERT_EQ(OpenHelp(window), nullptr);
    PressF1(window);
    QTextBrowser* help = OpenHelp(window);
    ASSERT_NE(help, nullptr) << "F1 opens the help";
    const QString text = help->toPlainText();
    EXPECT_TRUE(text.contains(program)) << text.toStdString();
    EXPECT_TRUE(text.contains(control)) << "it explains the controls";
    EXPECT_TRUE(text.contains(QStringLiteral("Sobre")));
    EXPECT_TRUE(text.contains(QStringLiteral("versão ") + QStringLiteral(QUIVEL_TEST_VERSION)))
        << "the About part names the version the build was made from";
    EXPECT_TRUE(text.contains(QStringLiteral("Licença MIT")));
    EXPECT_TRUE(help->isReadOnly());
    PressF1(window);
    EXPECT_EQ(OpenHelpWindows(window), 1) << "F1 again brings back the same help";
    QTest::keyClick(help, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(OpenHelp(window), nullptr) << "Esc closes the help";
}

// Every control the user can reach shows a tooltip: its own, or the one of the compound
// control it is part of (the text field inside a spin box).
void ExpectEveryControlHasATooltip(QWidget& window) {
    for (QWidget* control : window.findChildren<QWidget*>()) {
        // A tab widget hands its focus to its tab bar, whose tabs have tooltips of their own.
        const bool tabs = qobject_cast<QTabWidget*>(control) || qobject_cast<QTabBar*>(control) ||
                          qobject_cast<QTabBar*>(control->parentWidget());
        if (control->focusPolicy() == Qt::NoFocus || qobject_cast<QLabel*>(control) || tabs ||
            control->window() != &window)
            continue;
        QString tip;
        for (QWidget* w = control; w && w != &window && tip.isEmpty(); w = w->parentWidget())
            tip = w->toolTip();
        EXPECT_FALSE(tip.isEmpty())
            << control->metaObject()->className() << " \""
            << control->accessibleName().toStdString() << "\" "
            << (qobject_cast<QAbstractButton*>(control)
                    ? qobject_cast<QAbstractButton*>(control)->text().toStdString()
                    : std::string());
    }
    for (QTabBar* tabs : window.findChildren<QTabBar*>())
        for (int i = 0; i < tabs->count(); ++i)
            EXPECT_FALSE(tabs->tabToolTip(i).isEmpty()) << tabs->tabText(i).toStdString();
}

struct HelpFixture : ::testing::Test {
    platform::VirtualClock clock;
    RecordingSound sound{&clock};
};

TEST_F(HelpFixture, TheMainWindowAndTheTrainingGiveHelp) {
    TForm1 form(sound.Output(), clock);
    form.show();
    ExpectEveryControlHasATooltip(form);
    ExpectHelpOpensOnF1(form, QStringLiteral("QUIVEL"), QStringLiteral("Frequência (Hz)"));

    TForm2 trainingWindow(form.Output(), *form.SpinEdit1, &form);
    trainingWindow.show();
    trainingWindow.Timer1->stop();
    ExpectEveryControlHasATooltip(trainingWindow);
    ExpectHelpOpensOnF1(trainingWindow, QStringLiteral("QUIVEL"), QStringLiteral("Não sei"));
}

TEST_F(HelpFixture, TheCourseGivesHelp) {
    curso::CursoWindow window(sound.Output(), clock, std::nullopt);
    window.show();
    ExpectEveryControlHasATooltip(window);
    ExpectHelpOpensOnF1(window, QStringLiteral("QUIVEL Curso"), QStringLiteral("Pile-up"));
}

} // namespace
