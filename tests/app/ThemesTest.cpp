// SPDX-License-Identifier: MIT
// What the user sees on the default palette and on a dark one: every control that takes
// the focus looks different, as drawn, with the focus than without, from the moment a
// window opens; and the verdict's fixed colours stay readable.
#include "app/MainWindow.h"

#include "support/RecordingSound.h"
#include "support/WidgetPixels.h"
#include "training/TrainingWindow.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace training;

namespace {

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

// Each verdict is drawn in its own colour on a background it reads on: on a dark theme
// that is not the theme's own; on the default one it is.
TEST_P(FocusFixture, VerdictsReadOnTheTheme) {
    training = std::make_unique<TForm2>(form->Output(), *form->SpinEdit1, form.get());
    training->show();
    training->Timer1->stop();
    const QColor theme = training->palette().color(QPalette::Button);
    const char asked = training->Quiz.AskedCharacter().Letter;
    const struct {
        std::function<void()> give;
        QColor colour;
    } verdicts[] = {{[&] { training->FormKeyPress(asked == 'Q' ? 'W' : 'Q'); }, QColor(255, 0, 0)},
                    {[&] { training->FormKeyPress(asked); }, QColor(0, 128, 0)},
                    {[&] { training->BnseiClick(); }, QColor(0, 0, 255)}};
    for (const auto& v : verdicts) {
        v.give();
        const QImage drawn = Drawn(training->Label1);
        const QColor ground = Background(drawn);
        int inColour = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                inColour += drawn.pixel(x, y) == v.colour.rgb();
        EXPECT_GT(inColour, 20) << v.colour.name().toStdString();
        if (GetParam()) {
            EXPECT_NE(ground.rgb(), theme.rgb()) << "a background of its own on the dark theme";
            EXPECT_GE(Contrast(v.colour, ground), 3.99) << v.colour.name().toStdString();
        } else {
            EXPECT_EQ(ground.rgb(), theme.rgb()) << "the default theme looks as it did";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, FocusFixture, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Dark" : "Default"; });

} // namespace
