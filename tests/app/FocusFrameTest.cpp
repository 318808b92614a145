// SPDX-License-Identifier: MIT
// A keyboard user sees where the focus is: every control that takes it looks different,
// as drawn, with the focus than without, from the moment a window opens, on the default
// palette and on a dark one.
#include "app/MainWindow.h"

#include "support/RecordingSound.h"
#include "training/TrainingWindow.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace training;

namespace {

// A dark desktop theme's colours, as Adwaita-dark gives them.
QPalette DarkPalette() {
    QPalette dark;
    const QColor ground(0x31, 0x31, 0x31), base(0x2d, 0x2d, 0x2d), text(0xee, 0xee, 0xee);
    for (auto role : {QPalette::Window, QPalette::Button})
        dark.setColor(role, ground);
    dark.setColor(QPalette::Base, base);
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        dark.setColor(role, text);
    dark.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    return dark;
}

int PixelsThatDiffer(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

QImage Drawn(QWidget* w) {
    QApplication::processEvents();
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

struct FocusFixture : ::testing::TestWithParam<bool> {
    platform::VirtualClock clock;
    RecordingSound sound{&clock};
    std::unique_ptr<TForm1> form;
    std::unique_ptr<TForm2> training;
    QPalette before = QApplication::palette();

    FocusFixture() {
        if (GetParam()) QApplication::setPalette(DarkPalette());
        form = std::make_unique<TForm1>(sound.Output(), clock);
        form->show();
        QApplication::setActiveWindow(form.get());
    }
    ~FocusFixture() override {
        training.reset();
        form.reset();
        QApplication::setPalette(before);
    }
    // The control drawn without the focus, then with it, given by a click or a program
    // (not by Tab, which alone makes some styles draw a focus frame).
    void ExpectFocusShows(QWidget* control, QWidget* elsewhere, const char* name) {
        elsewhere->setFocus();
        const QImage without = Drawn(control);
        control->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(control->hasFocus()) << name;
        EXPECT_GT(PixelsThatDiffer(without, Drawn(control)), 20) << name;
    }
};

TEST_P(FocusFixture, EveryControlOfTheMainWindowShowsTheFocus) {
    const std::pair<QWidget*, const char*> controls[] = {
        {form->etexto, "Texto"},        {form->emorse, "Morse"}, {form->Som, "Som"},
        {form->SpinEdit1, "ms"},        {form->Edit3, "Chave"},  {form->Button1, "Treino"},
        {form->SpinEdit2, "Frequência"}};
    for (const auto& [control, name] : controls)
        ExpectFocusShows(control, control == form->etexto ? form->emorse : form->etexto, name);
}

TEST_P(FocusFixture, TheTrainingWindowShowsItsFocusFromTheStart) {
    training = std::make_unique<TForm2>(form->Output(), *form->SpinEdit1, form.get());
    training->show();
    QApplication::setActiveWindow(training.get());
    training->Timer1->stop();
    ASSERT_TRUE(training->Bnsei->hasFocus()) << "\"Não sei\" has the focus when it opens";
    const QImage opened = Drawn(training->Bnsei);
    training->RadioItem(0)->setFocus();
    EXPECT_GT(PixelsThatDiffer(opened, Drawn(training->Bnsei)), 20)
        << "\"Não sei\" shows its focus before any Tab";
    for (int item = 0; item < 3; ++item)
        ExpectFocusShows(training->RadioItem(item), training->Bnsei, "radio button");
}

INSTANTIATE_TEST_SUITE_P(Themes, FocusFixture, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Dark" : "Default"; });

} // namespace
