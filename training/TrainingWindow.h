// SPDX-License-Identifier: MIT
// The training window: plays the code of one character at a time, in random order from the
// chosen set, and judges the character that the user types.
#pragma once

#include "morse/Playback.h"
#include "training/Training.h"

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;

namespace platform {
class TSpinEdit;
}

namespace training {

class TForm2 : public QDialog {
    Q_OBJECT
public:
    // The window sounds through the main window's tone generator, at the element length
    // its field holds when each symbol is played; the main window hands both over.
    TForm2(morse::TimedTone output, const platform::TSpinEdit& elementLength,
           QWidget* parent = nullptr);
    ~TForm2() override;

    // Controls, in declaration order.
    QTimer* Timer1;
    QGroupBox* RadioGroup1;
    QGroupBox* GroupBox1;
    QLabel* Label1;
    QPushButton* Bnsei;

    // Event handlers.
    void Timer1Timer();
    void FormShow();
    void BnseiClick();
    void FormKeyPress(char Key);
    void RadioGroup1Click();
    void FormDestroy();

    TTrainingQuiz Quiz;

    int ItemIndex() const;
    void SetItemIndex(int item);
    QRadioButton* RadioItem(int item) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ArmTimer1();
    // Shows a verdict or an answer and says it to a screen reader (`spoken` when given).
    void ShowVerdict(const QString& text, const QColor& colour, const QString& spoken = {});

    morse::TimedTone output_;
    const platform::TSpinEdit& elementLength_;
    QButtonGroup* items_;
    bool centred_ = false;
};

} // namespace training
