// SPDX-License-Identifier: MIT
// QUIVEL Curso's sending tab (Transmitir): the text to send, drawn from the characters
// learnt (groups, words or call signs); a key field keyed as a straight key (any key held
// but a modifier, or the straight key chosen: Left Ctrl, as a USB key adapter sends it)
// or as iambic paddles in modes A and B (Z and X, [ and ], and the paddle keys chosen:
// Left and Right Ctrl); the reader's verdict per character and the keying's speed,
// dash/dot ratio and spacing, recorded as a sending round.
//
// The straight key's tone starts and stops at the moments the window system says the key
// moved. Its contact's bounce is heard as it is, and taken out of what is read (Debouncer.h); the
// keyer takes it out of the paddles itself. The keyer's first element starts at its
// paddle's key event the same way; each
// later one is handed to the sound service with the exact moment it is due, a moment
// before that moment, and sounds as far behind it as the first did behind its key, so
// that every element and gap is as long as the keyer made it.
#pragma once

#include "curso/Content.h"
#include "curso/IambicKeyer.h"
#include "curso/KeyDecoder.h"
#include "curso/Progress.h"
#include "curso/SendingKeys.h"
#include "platform/Clock.h"
#include "platform/Schedule.h"
#include "platform/qt/HandKeyInput.h"
#include "tonegen/ToneGen.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimer;

namespace curso {

class KeyChoiceButton;

class SendTab : public QWidget {
    Q_OBJECT
public:
    // What the learner is at: the lesson and the course's timing (the reader starts from it).
    struct Lesson {
        int lesson;
        int wordsPerMinute;
        int effectiveWordsPerMinute;
    };
    SendTab(tonegen::TToneGen& tone, platform::IClock& clock, std::function<Lesson()> current,
            std::function<void(const Round&)> record, QWidget* parent = nullptr);
    ~SendTab() override;

    // Draws a new text to send and clears the keying.
    void NewText();
    // The keying so far, read and scored; `final` also records the round (once per text).
    void ShowReading(bool final);

    // The letter keys that are paddles (Qt key codes), dot first, as chosen in the tab.
    std::pair<int, int> PaddleKeys() const;

private:
    bool Iambic() const;
    std::optional<Paddle> PaddleOf(const platform::HandKeyInput::Move& move) const;
    void Describe();
    void KeyPressed(const platform::HandKeyInput::Move& move);
    void KeyReleased(const platform::HandKeyInput::Move& move);
    void LetGo();
    void Sound(const std::vector<KeyerElement>& elements);
    void KeyerTimer();
    KeyerSettings TakeKeyerSettings() const;

    tonegen::TToneGen& tone_;
    platform::IClock& clock_;
    std::function<Lesson()> current_;
    std::function<void(const Round&)> record_;
    std::mt19937 random_;

    QComboBox* kind_;
    QLabel* text_;
    QComboBox* keyKind_;
    QSpinBox* keyerWpm_;
    QSpinBox* weight_;
    QComboBox* paddles_;
    KeyChoiceButton* dotKey_;
    KeyChoiceButton* dashKey_;
    KeyChoiceButton* straightKey_;
    QLineEdit* keyField_;
    QPlainTextEdit* result_;
    QPushButton* newText_;
    QTimer* keyerTimer_;
    platform::HandKeyInput* keyInput_; // the key field's, owned by it

    std::string sendText_;
    std::vector<Press> presses_;
    SendingKeys keys_;
    std::optional<double> downAt_;
    platform::KeyChoice held_; // the straight key held
    IambicKeyer keyer_;
    bool recorded_ = false;
};

} // namespace curso
