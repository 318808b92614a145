// SPDX-License-Identifier: MIT
// The main window: the plain-text field and the Morse field translating each other as the
// user types, the element length and frequency fields, the hand key, the sound button and
// the training button, and the program's one tone generator.
#pragma once

#include "morse/ManualKey.h"
#include "morse/Playback.h"
#include "platform/qt/SpinEdit.h"
#include "tonegen/ToneGen.h"

#include <QWidget>
#include <map>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
namespace training {
class TForm2;
}
namespace platform {
class HandKeyInput;
class NoSoundLine;
} // namespace platform

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // ToneGen1 plays through `sound`; timed sound keeps to `clock`.
    TForm1(platform::SoundOutput sound, platform::IClock& clock, QWidget* parent = nullptr);
    ~TForm1() override;

    // Controls, in declaration order.
    QLineEdit* emorse;
    QLineEdit* etexto;
    QLabel* Label1;
    QLabel* Label2;
    platform::TSpinEdit* SpinEdit1;
    QLabel* Label3;
    QPushButton* Som;
    QLineEdit* Edit3;
    QPushButton* Button1;
    std::unique_ptr<tonegen::TToneGen> ToneGen1;
    QLabel* Label4;
    platform::TSpinEdit* SpinEdit2;
    QLabel* Label5;

    // Event handlers.
    void emorseKeyUp();
    void etextoKeyUp();
    void SomClick();
    void Edit3KeyDown(std::uint16_t Key, std::optional<std::uint32_t> at = std::nullopt);
    void Edit3KeyUp(std::uint16_t Key, std::optional<std::uint32_t> at = std::nullopt);
    void Button1Click();
    void FormCreate();
    void SpinEdit2Change();

    morse::TimedTone Output() { return {*ToneGen1, clock_}; }
    // Whether a sound server answers: without one the window says so in a line of its own
    // (and to a screen reader) at every loss, until sound comes back; the focus stays
    // where it is.
    void ShowSoundAvailable(bool available);
    // The training window that Button1 opens; the program hands it over once both exist.
    void SetTrainingWindow(training::TForm2* training) { training_ = training; }

    // Engine state that outlives one event: the sound button's playback and the hand key.
    morse::TMorsePlayback Playback;
    morse::TManualKey Key;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Shows what the hand key made of the Morse field: the Morse text, its translation in
    // the text field, both carets at the end.
    void ShowKeyedMorse(const std::string& morse);

    void DescribeForAssistiveTechnology();
    void GiveTooltips(); // a short line on what each control does
    // A key released in etexto or emorse: translates it into the other field when the user
    // changed it since the two were last in step.
    void FieldKeyReleased(QLineEdit* field, int key);
    void RememberFieldsInStep();

    platform::IClock& clock_;
    platform::HandKeyInput* keyInput_ = nullptr; // the key field's, owned by it
    training::TForm2* training_ = nullptr;
    platform::NoSoundLine* noSound_ = nullptr;
    bool centred_ = false;
    // The text field in which each key now held was pressed.
    std::map<int, QLineEdit*> keyPressedIn_;
    // The two fields' texts when they last were translations of each other.
    QString plainInStep_;
    QString morseInStep_;
};

// The stored settings of ToneGen1.
extern const char* const ToneGen1StoredForm;

// The 16-bit virtual-key code of a Qt key.
std::uint16_t VirtualKeyCode(int qtKey);
