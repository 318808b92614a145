// SPDX-License-Identifier: MIT
#include "app/MainWindow.h"

#include "morse/Morse.h"
#include "platform/VirtualKeys.h"
#include "platform/qt/EngineText.h"
#include "platform/qt/FieldEdit.h"
#include "platform/qt/HandKeyInput.h"
#include "platform/qt/HelpWindow.h"
#include "platform/qt/MessagePump.h"
#include "platform/qt/NoSoundLine.h"
#include "platform/qt/WindowStyle.h"
#include "training/ProgramGuide.h"
#include "training/TrainingWindow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <limits>
#include <utility>

using namespace tonegen;
using namespace morse;
using namespace training;

const char* const ToneGen1StoredForm = R"(object ToneGen1: TToneGen
  Frequency = 800
  Duration = 1000
  Loop = True
  AMAmplitude = 0
  AMWaveform = tgSine
  AMFrequency = 0.5
  AMArrayData = {0700000000000000000000000000003F00000000000000000000803F00000000000000000000C03F000000000000000000000040000000000000000000002040000000000000000000004040000000000000000000006040000000000000000000008040}
end
)";

std::uint16_t VirtualKeyCode(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_Delete:
        return VK_DELETE;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Alt:
        return VK_MENU;
    default:
        break;
    }
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return static_cast<std::uint16_t>(qtKey);
    return VK_OTHER;
}

namespace {

QLabel* MakeLabel(QWidget* parent, const QString& text, QRect geometry) {
    auto* label = new QLabel(text, parent);
    label->move(geometry.topLeft());
    label->adjustSize(); // captions size to their text, as the layout was drawn
    label->setMinimumHeight(geometry.height());
    return label;
}

QLineEdit* MakeField(QWidget* parent, QRect geometry) {
    auto* field = new QLineEdit(parent);
    field->setGeometry(geometry);
    // A field takes a text of any length: a silent cut would leave the two fields out of
    // step, and translating the cut one back would destroy the user's text.
    field->setMaxLength(std::numeric_limits<int>::max());
    field->setFont(platform::FieldFont(13));
    return field;
}

// A plain top-level widget is a "filler" to assistive technology; the main window is a
// frame, so that a screen reader announces its title when it is entered.
QAccessibleInterface* MainWindowAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("TForm1") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

TForm1::TForm1(platform::SoundOutput sound, platform::IClock& clock, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      clock_(clock) {
    static const bool accessibleFrame = (QAccessible::installFactory(MainWindowAccessible), true);
    (void)accessibleFrame;
    setWindowTitle(QStringLiteral("QUIVEL - código Morse"));
    platform::StyleFixedWindow(*this, 533, 112);

    Label1 = MakeLabel(this, QStringLiteral("Morse:"), {16, 48, 32, 13});
    Label2 = MakeLabel(this, QStringLiteral("Texto:"), {18, 20, 30, 13});
    Label3 = MakeLabel(this, QStringLiteral("ms:"), {108, 76, 16, 13});
    Label4 = MakeLabel(this, QStringLiteral("Frequência (Hz):"), {216, 76, 78, 13});
    Label5 = MakeLabel(this, QStringLiteral("Chave:"), {12, 76, 34, 13});
    emorse = MakeField(this, {52, 44, 465, 24});
    emorse->setLayoutDirection(Qt::LeftToRight);
    etexto = MakeField(this, {52, 16, 465, 24});
    SpinEdit1 = new platform::TSpinEdit(this);
    SpinEdit1->setGeometry(128, 72, 69, 22);
    SpinEdit1->SetBounds(0, 0);
    SpinEdit1->SetValue(100);
    Som = new QPushButton(QStringLiteral("&Som"), this);
    Som->setGeometry(476, 72, 41, 25);
    Som->setDefault(true); // drawn as the default button: Enter presses it
    Edit3 = MakeField(this, {52, 72, 21, 24});
    Edit3->setReadOnly(true);
    Button1 = new QPushButton(QStringLiteral("&Treino"), this);
    Button1->setGeometry(396, 72, 49, 25);
    SpinEdit2 = new platform::TSpinEdit(this);
    SpinEdit2->setGeometry(300, 72, 69, 22);
    SpinEdit2->SetBounds(20, 20000);
    SpinEdit2->SetValue(800);

    QWidget::setTabOrder(etexto, emorse);
    QWidget::setTabOrder(emorse, Som);
    QWidget::setTabOrder(Som, SpinEdit1);
    QWidget::setTabOrder(SpinEdit1, Edit3);
    QWidget::setTabOrder(Edit3, Button1);
    QWidget::setTabOrder(Button1, SpinEdit2);
    etexto->setFocus();
    DescribeForAssistiveTechnology();
    GiveTooltips();
    platform::AddHelpKey(*this, QStringLiteral("QUIVEL"), ProgramGuideHtml());

    ToneGen1 = std::make_unique<TToneGen>(sound);
    ToneGen1->SetName("ToneGen1");
    platform::ReadComponent(*ToneGen1, ToneGen1StoredForm);

    for (QWidget* w : {static_cast<QWidget*>(etexto), static_cast<QWidget*>(emorse),
                       static_cast<QWidget*>(Som), static_cast<QWidget*>(Button1)})
        w->installEventFilter(this);
    // Every key keys, the modifiers too; the hand key itself leaves the editing keys out.
    using platform::HandKeyInput;
    keyInput_ = new HandKeyInput(Edit3, clock_, HandKeyInput::ModifierKeys::Key);
    connect(keyInput_, &HandKeyInput::pressed, this, [this](const HandKeyInput::Move& move) {
        Edit3KeyDown(VirtualKeyCode(move.qtKey), move.ticks);
    });
    connect(keyInput_, &HandKeyInput::released, this, [this](const HandKeyInput::Move& move) {
        Edit3KeyUp(VirtualKeyCode(move.qtKey), move.ticks);
    });
    connect(keyInput_, &HandKeyInput::focusLost, this, [this] {
        if (const auto morse = Key.EndHold(Output(), platform::ToEngineText(emorse->text())))
            ShowKeyedMorse(*morse);
    });
    // Below the controls, in the window's last pixels: a notice that takes no focus.
    noSound_ = new platform::NoSoundLine(this);
    noSound_->setGeometry(8, 97, 517, 14);
    connect(Som, &QPushButton::clicked, this, &TForm1::SomClick);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(SpinEdit2, &platform::TSpinEdit::textChanged, this, &TForm1::SpinEdit2Change);

    FormCreate();
}

TForm1::~TForm1() {
    // The controls go after this body, and the key field's focus with them: its filter
    // must not call into a window that is no longer a TForm1.
    disconnect(keyInput_, nullptr, this, nullptr);
}

// What a screen reader says for each control: every field is named by the caption beside
// it, and the terse captions get a description.
void TForm1::DescribeForAssistiveTechnology() {
    const std::pair<QLabel*, QWidget*> captions[] = {{Label2, etexto},
                                                     {Label1, emorse},
                                                     {Label5, Edit3},
                                                     {Label3, SpinEdit1},
                                                     {Label4, SpinEdit2}};
    for (auto [label, field] : captions) {
        label->setBuddy(field);
        field->setAccessibleName(label->text().chopped(1)); // without the colon
    }
    SpinEdit1->setAccessibleDescription(QStringLiteral("Duração de um ponto, em milissegundos"));
    Edit3->setAccessibleDescription(QStringLiteral(
        "Segure qualquer tecla para transmitir: menos de 250 ms é ponto, mais é traço"));
    SpinEdit2->setAccessibleDescription(QStringLiteral("Altura do som, em hertz"));
    Som->setAccessibleDescription(QStringLiteral("Toca o campo Morse, ou para o som"));
    Button1->setAccessibleDescription(QStringLiteral("Abre a janela de treino"));
}

void TForm1::GiveTooltips() {
    etexto->setToolTip(QStringLiteral("Texto comum: o campo Morse acompanha a cada tecla"));
    emorse->setToolTip(QStringLiteral(
        "Pontos (.), traços (_) e espaços: um espaço separa letras, dois separam palavras"));
    Edit3->setToolTip(QStringLiteral("Segure qualquer tecla para transmitir: menos de 250 ms é "
                                     "ponto, mais é traço; Delete apaga os dois campos"));
    SpinEdit1->setToolTip(QStringLiteral("Duração de um ponto, em milissegundos"));
    SpinEdit2->setToolTip(QStringLiteral("Altura do som, em hertz (20 a 20000)"));
    Som->setToolTip(QStringLiteral("Toca o campo Morse; um segundo toque para o som (Alt+S)"));
    Button1->setToolTip(QStringLiteral("Abre a janela de treino (Alt+T)"));
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Closing ends the program: the sound ends with the window, not a playback later. A
    // playback notices the cleared flag at its next character, which is now: the window
    // closes while the playback lets pending events run, between two characters. The
    // sound it has queued ahead (a rhythm sounds a little behind its schedule) is cut.
    Playback.MorsePlaying = false;
    clock_.EndRhythm(); // what the playback has queued ahead is not heard either
    ToneGen1->Stop();
    QWidget::closeEvent(event);
}

void TForm1::showEvent(QShowEvent* event) {
    if (!std::exchange(centred_, true)) platform::CentreOnScreen(*this);
    QWidget::showEvent(event);
}

namespace {
// Writes a translation into a field, as one edit the user can undo, and puts the caret at
// its end with nothing selected. A field whose text is already the translation (a Shift
// or an arrow key was released) is not laid out again: in a long field that is most of a
// key's cost.
void ShowTranslation(QLineEdit* field, const std::string& translation) {
    platform::ReplaceUndoably(field, platform::FromEngineText(translation));
}
} // namespace

void TForm1::etextoKeyUp() {
    ShowTranslation(emorse, TextToMorse(platform::ToEngineText(etexto->text())));
    RememberFieldsInStep();
}

void TForm1::emorseKeyUp() {
    ShowTranslation(etexto, MorseToText(platform::ToEngineText(emorse->text())));
    RememberFieldsInStep();
}

void TForm1::RememberFieldsInStep() {
    plainInStep_ = etexto->text();
    morseInStep_ = emorse->text();
}

void TForm1::FieldKeyReleased(QLineEdit* field, int key) {
    // A key pressed in another field (Tab, Shift+Tab: the press moved the focus here) says
    // nothing about this one.
    const auto press = keyPressedIn_.find(key);
    if (press == keyPressedIn_.end() || press->second != field) return;
    keyPressedIn_.erase(press);
    // Translating a field the user did not change would rewrite the other one, typed
    // accents and hand-typed codes included, from a translation that cannot give them
    // back. Such a key (an arrow, Shift, copying) only puts the other field's caret at its
    // end, as any key release does.
    const bool changed =
        field == etexto ? etexto->text() != plainInStep_ : emorse->text() != morseInStep_;
    QLineEdit* other = field == etexto ? emorse : etexto;
    if (!changed) {
        other->setCursorPosition(static_cast<int>(other->text().size()));
        return;
    }
    if (field == etexto)
        etextoKeyUp();
    else
        emorseKeyUp();
}

void TForm1::FormCreate() {
    SpinEdit2Change();
}

void TForm1::SpinEdit2Change() {
    ToneGen1->SetFrequency(SpinEdit2->Value());
}

void TForm1::SomClick() {
    Playback.SomClick(SpinEdit1->Value(), platform::ToEngineText(emorse->text()),
                      &platform::PumpMessages, Output());
}

void TForm1::ShowSoundAvailable(bool available) {
    noSound_->ShowSoundAvailable(available);
}

void TForm1::Button1Click() {
    if (training_) training_->exec();
}

void TForm1::Edit3KeyDown(std::uint16_t KeyCode, std::optional<std::uint32_t> at) {
    Key.Edit3KeyDown(KeyCode, Output(), at);
}

void TForm1::Edit3KeyUp(std::uint16_t KeyCode, std::optional<std::uint32_t> at) {
    ShowKeyedMorse(Key.Edit3KeyUp(KeyCode, Output(), platform::ToEngineText(emorse->text()), at));
}

void TForm1::ShowKeyedMorse(const std::string& morse) {
    platform::ReplaceUndoably(emorse, platform::FromEngineText(morse));
    platform::ReplaceUndoably(etexto, platform::FromEngineText(MorseToText(morse)));
    RememberFieldsInStep();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // Alt with a button's access letter: a button plays a 100 ms pressed-down animation
    // before it clicks, which would delay Som's sound; the click comes at once instead.
    if (event->type() == QEvent::Shortcut && (watched == Som || watched == Button1)) {
        static_cast<QPushButton*>(watched)->click();
        return true;
    }
    const bool keyEvent = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    if (!keyEvent) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool textField = watched == etexto || watched == emorse;
    if (event->type() == QEvent::KeyRelease) {
        if (textField) FieldKeyReleased(static_cast<QLineEdit*>(watched), key->key());
        return false;
    }
    if (textField) keyPressedIn_[key->key()] = static_cast<QLineEdit*>(watched);
    // A button's access letter alone presses it while either button has the focus.
    if ((watched == Som || watched == Button1) && key->modifiers() == Qt::NoModifier) {
        if (key->key() == Qt::Key_S) {
            Som->click();
            return true;
        }
        if (key->key() == Qt::Key_T) {
            Button1->click();
            return true;
        }
    }
    return false;
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    // Enter presses the default button Som, or Button1 when that has the focus.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && modifiers == Qt::NoModifier) {
        if (focusWidget() == Button1)
            Button1->click();
        else
            Som->click();
        return;
    }
    QWidget::keyPressEvent(event);
}
