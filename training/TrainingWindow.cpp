// SPDX-License-Identifier: MIT
#include "training/TrainingWindow.h"
#include "training/ProgramGuide.h"

#include "platform/VirtualKeys.h"
#include "platform/qt/Announce.h"
#include "platform/qt/Contrast.h"
#include "platform/qt/EngineText.h"
#include "platform/qt/HelpWindow.h"
#include "platform/qt/SpinEdit.h"
#include "platform/qt/WindowStyle.h"

#include <QAccessible>
#include <QButtonGroup>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <chrono>

#include <utility>

namespace training {

namespace {
constexpr std::chrono::milliseconds InstructionDelay(700);

// Whether text in the theme's own text colour would be light on this background: the
// background's relative luminance (as contrast ratios are reckoned) is below a half.
bool IsDark(const QColor& background) {
    return platform::RelativeLuminance(background) < 0.5;
}
} // namespace

TForm2::TForm2(morse::TimedTone output, const platform::TSpinEdit& elementLength, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      Quiz(output.Clock), output_(output), elementLength_(elementLength) {
    setWindowTitle(QStringLiteral("Treinar"));
    platform::StyleFixedWindow(*this, 325, 101);

    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    // A coarse timer may fire 25 ms either side of half a second: the character would not
    // answer the same each time.
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer1->setInterval(500);

    RadioGroup1 = new QGroupBox(QStringLiteral("Incluir"), this);
    RadioGroup1->setGeometry(140, 4, 177, 89);
    items_ = new QButtonGroup(this);
    const QString captions[] = {QStringLiteral("Letras"), QStringLiteral("Letras e Números"),
                                QStringLiteral("Letras, Números e Pontuação")};
    for (int i = 0; i < 3; ++i) {
        auto* item = new QRadioButton(captions[i], RadioGroup1);
        // Full width of the frame: the longest caption needs all of it.
        item->setGeometry(3, 18 + i * 22, 171, 20);
        items_->addButton(item, i);
        item->installEventFilter(this);
    }
    items_->button(0)->setToolTip(QStringLiteral("Treina só as letras"));
    items_->button(1)->setToolTip(QStringLiteral("Treina as letras e os algarismos"));
    items_->button(2)->setToolTip(
        QStringLiteral("Treina as letras, os algarismos e os sinais de pontuação"));
    items_->button(0)->setChecked(true);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setGeometry(8, 4, 125, 89);
    GroupBox1->setAccessibleName(QStringLiteral("Resposta"));
    Label1 = new QLabel(GroupBox1);
    Label1->setGeometry(12, 18, 101, 20);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setFont(platform::FieldFont(21));
    // The window's button-face background would draw the text in the button-text colour;
    // the verdict's colour is its window-text colour.
    Label1->setForegroundRole(QPalette::WindowText);
    Label1->setAccessibleDescription(QStringLiteral("Resultado"));
    ShowVerdict(QString(), QColor(0, 128, 0));
    Bnsei = new QPushButton(QStringLiteral("Não sei"), GroupBox1);
    Bnsei->setGeometry(32, 50, 61, 25);
    Bnsei->setAutoDefault(false); // Enter on a radio button is an answer, not a press
    Bnsei->installEventFilter(this);
    Bnsei->setToolTip(QStringLiteral("Mostra o caractere tocado e passa ao próximo"));
    platform::AddHelpKey(*this, QStringLiteral("QUIVEL"), ProgramGuideHtml());

    QWidget::setTabOrder(Bnsei, items_->button(0));
    Bnsei->setFocus();

    connect(Timer1, &QTimer::timeout, this, &TForm2::Timer1Timer);
    connect(Bnsei, &QPushButton::clicked, this, &TForm2::BnseiClick);
    connect(items_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked) RadioGroup1Click();
    });
}

TForm2::~TForm2() {
    FormDestroy();
}

int TForm2::ItemIndex() const {
    return items_->checkedId();
}
void TForm2::SetItemIndex(int item) {
    items_->button(item)->setChecked(true);
}
QRadioButton* TForm2::RadioItem(int item) const {
    return static_cast<QRadioButton*>(items_->button(item));
}

void TForm2::showEvent(QShowEvent* event) {
    if (!std::exchange(centred_, true)) platform::CentreOnScreen(*this);
    QDialog::showEvent(event);
    // What to do, said once the screen reader has named the window and its focus.
    QTimer::singleShot(InstructionDelay, this, [this] {
        if (isVisible())
            platform::Announce(this, QStringLiteral("Digite o caractere que ouvir; Não sei mostra "
                                                    "a resposta."));
    });
    FormShow();
}

void TForm2::ShowVerdict(const QString& text, const QColor& colour, const QString& spoken) {
    // A screen reader says each verdict as it comes, the same one twice in a row too;
    // the label's name follows its text for one who looks at it later.
    Label1->setText(text);
    platform::Announce(this, spoken.isEmpty() ? text : spoken);
    QPalette palette = Label1->palette();
    palette.setColor(QPalette::WindowText, colour);
    // The verdict's colours are fixed, and a dark theme's background leaves them hard to
    // read (blue 1.4:1 on Adwaita's dark grey): there the verdict line gets a white one,
    // on which the three read best (red 4.0:1, green 5.1:1, blue 8.6:1). Light themes
    // keep their own background.
    palette.setColor(Label1->backgroundRole(), Qt::white);
    Label1->setAutoFillBackground(IsDark(this->palette().color(QPalette::Button)));
    Label1->setPalette(palette);
}

void TForm2::ArmTimer1() {
    // Arming an armed timer changes nothing: its count goes on from the first arming.
    if (!Timer1->isActive()) Timer1->start();
}

void TForm2::FormShow() {
    RadioGroup1Click();
}

void TForm2::RadioGroup1Click() {
    Quiz.StartTrainingOrder(ItemIndex());
    ArmTimer1();
}

void TForm2::Timer1Timer() {
    Timer1->stop();
    const std::string_view code = Quiz.AskedCharacter().Code;
    const platform::RhythmScope rhythm(output_.Clock);
    for (char symbol : code)
        PlayMorseChar(symbol, elementLength_.Value(), output_);
}

void TForm2::FormKeyPress(char Key) {
    if (Key == VK_ESCAPE) close();
    if (Key == VK_SPACE || Key == VK_ESCAPE) return;
    if (Quiz.JudgeAnswer(Key) == Verdict::Right)
        ShowVerdict(QStringLiteral("Certo"), QColor(0, 128, 0));
    else
        ShowVerdict(QStringLiteral("Errado"), QColor(255, 0, 0));
    ArmTimer1();
}

void TForm2::BnseiClick() {
    const QString answer = platform::FromEngineText(std::string(1, Quiz.AskedCharacter().Letter));
    ShowVerdict(answer, QColor(0, 0, 255), QStringLiteral("Era %1").arg(answer));
    Quiz.NextTrainingChar();
    ArmTimer1();
}

void TForm2::FormDestroy() {
    Quiz.TrainingOrder.clear();
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter && watched == Bnsei) { // a dialog key for the focused button: no character
        Bnsei->click();
        return true;
    }
    // Only a typed character is an answer: Tab moves the focus, and a combination with Alt
    // or Ctrl is a shortcut.
    const bool focusKey = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    if (focusKey || (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) return false;
    const QString text = key->text();
    if (text.isEmpty()) return false;
    const std::string bytes = platform::ToEngineText(text);
    for (char c : bytes)
        FormKeyPress(c);
    return key->key() == Qt::Key_Escape; // the window is gone; nothing is left to do
}

} // namespace training
