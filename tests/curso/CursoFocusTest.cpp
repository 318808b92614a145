// SPDX-License-Identifier: MIT
// The course window shows where the focus is on its text areas and its tab bar, on the
// default palette and on a dark one, however the focus came there (a click, the program
// after Começar, or Tab).
#include "curso/CursoWindow.h"
#include "support/RecordingSound.h"
#include "support/WidgetPixels.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

QWidget* Named(QWidget& window, const QString& name) {
    for (QWidget* w : window.findChildren<QWidget*>())
        if (w->accessibleName() == name) return w;
    return nullptr;
}

struct CursoFocusFixture : ::testing::TestWithParam<bool> {
    platform::VirtualClock clock;
    RecordingSound sound{&clock};
    QPalette before = QApplication::palette();
    std::unique_ptr<curso::CursoWindow> window;

    CursoFocusFixture() {
        if (GetParam()) QApplication::setPalette(DarkPalette());
        window = std::make_unique<curso::CursoWindow>(sound.Output(), clock, std::nullopt);
        window->resize(900, 640);
        window->show();
        QApplication::setActiveWindow(window.get());
    }
    ~CursoFocusFixture() override {
        window.reset();
        QApplication::setPalette(before);
    }

    // Drawn without the focus, then with it given as `reason`: at least a frame's worth
    // of pixels must change.
    void ExpectFocusShows(QWidget* control, QWidget* elsewhere, Qt::FocusReason reason,
                          const std::string& name) {
        ASSERT_NE(control, nullptr) << name;
        elsewhere->setFocus();
        const QImage without = Drawn(control);
        control->setFocus(reason);
        ASSERT_TRUE(control->hasFocus()) << name;
        EXPECT_GT(PixelsThatDiffer(without, Drawn(control)), 2 * control->width())
            << name << " with the focus given by " << reason;
    }
};

TEST_P(CursoFocusFixture, TextAreasAndTheTabBarShowTheFocus) {
    auto* tabs = window->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    QWidget* start = nullptr;
    for (auto* button : window->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("&Começar")) start = button;
    ASSERT_NE(start, nullptr);
    for (auto reason : {Qt::MouseFocusReason, Qt::OtherFocusReason, Qt::TabFocusReason}) {
        tabs->setCurrentIndex(0);
        for (const char* name : {"Sua cópia (digite o que ouvir)", "Resultado da cópia"})
            ExpectFocusShows(Named(*window, QString::fromUtf8(name)), start, reason, name);
        ExpectFocusShows(tabs->tabBar(), start, reason, "the tab bar");
        tabs->setCurrentIndex(1);
        QWidget* result = Named(*window, QStringLiteral("Resultado da transmissão"));
        ASSERT_NE(result, nullptr);
        ExpectFocusShows(result, tabs->tabBar(), reason, "Resultado da transmissão");
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, CursoFocusFixture, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Dark" : "Default"; });

} // namespace
