// SPDX-License-Identifier: MIT
#include "curso/SendTab.h"

#include "curso/Adaptive.h"
#include "curso/KeyChoiceButton.h"
#include "curso/Score.h"
#include "platform/qt/Announce.h"
#include "platform/qt/HandKeyInput.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>

namespace curso {

namespace {

// How long a word or call-sign text to send takes at the course's speed.
constexpr double TextSeconds = 15;
// A keyer element is handed to the sound service this long before it is due: the sound
// service places a key's event a few milliseconds after its moment, and the element must
// be there before then.
constexpr double HandAhead = 0.002;

// The letter pairs offered as paddles, dot first: the left hand's Z and X, swapped for the
// other hand. The brackets some key adapters and web trainers send are paddles beside them,
// [ the dot and ] the dash.
struct PaddlePair {
    const char* name;
    int dot, dash;
};
constexpr PaddlePair PaddlePairs[] = {
    {"Z ponto, X traço", Qt::Key_Z, Qt::Key_X},
    {"X ponto, Z traço", Qt::Key_X, Qt::Key_Z},
};

QString Number(double value) {
    return QLocale().toString(value, 'f', 1);
}

QString Spaced(std::string_view characters) {
    QString out;
    for (const char c : characters) {
        if (!out.isEmpty()) out += QLatin1Char(' ');
        out += c == ' ' ? QStringLiteral("espaço") : QString(QLatin1Char(c));
    }
    return out;
}

std::chrono::steady_clock::time_point TimeAt(double seconds) {
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(seconds)));
}

double Seconds(std::chrono::steady_clock::time_point at) {
    return std::chrono::duration<double>(at.time_since_epoch()).count();
}

} // namespace

SendTab::SendTab(tonegen::TToneGen& tone, platform::IClock& clock, std::function<Lesson()> current,
                 std::function<void(const Round&)> record, QWidget* parent)
    : QWidget(parent), tone_(tone), clock_(clock), current_(std::move(current)),
      record_(std::move(record)), random_(std::random_device{}()) {
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    kind_ = new QComboBox;
    kind_->addItems({QStringLiteral("Grupos de cinco"), QStringLiteral("Palavras"),
                     QStringLiteral("Indicativos")});
    kind_->setAccessibleName(QStringLiteral("Conteúdo"));
    keyKind_ = new QComboBox;
    keyKind_->addItems({QStringLiteral("Chave reta (qualquer tecla)"),
                        QStringLiteral("Manipulador iâmbico, modo A"),
                        QStringLiteral("Manipulador iâmbico, modo B")});
    keyKind_->setAccessibleName(QStringLiteral("Tipo"));
    paddles_ = new QComboBox;
    for (const PaddlePair& p : PaddlePairs)
        paddles_->addItem(QString::fromUtf8(p.name));
    paddles_->setAccessibleName(QStringLiteral("Teclas das pás"));
    keys_ = LoadSendingKeys();
    dotKey_ = new KeyChoiceButton(QStringLiteral("do ponto"), keys_.dot);
    dotKey_->setAccessibleName(QStringLiteral("Tecla do ponto"));
    dashKey_ = new KeyChoiceButton(QStringLiteral("do traço"), keys_.dash);
    dashKey_->setAccessibleName(QStringLiteral("Tecla do traço"));
    straightKey_ = new KeyChoiceButton(QStringLiteral("da chave reta"), keys_.straight);
    straightKey_->setAccessibleName(QStringLiteral("Tecla da chave reta"));
    keyerWpm_ = new QSpinBox;
    keyerWpm_->setRange(MinWordsPerMinute, MaxWordsPerMinute);
    keyerWpm_->setValue(20);
    keyerWpm_->setSuffix(QStringLiteral(" PPM"));
    keyerWpm_->setAccessibleName(QStringLiteral("Velocidade"));
    weight_ = new QSpinBox;
    weight_->setRange(25, 75);
    weight_->setValue(50);
    weight_->setSuffix(QStringLiteral(" %")); // 50 % is the standard weight
    weight_->setAccessibleName(QStringLiteral("Peso"));
    form->addRow(QStringLiteral("Conteú&do:"), kind_);
    form->addRow(QStringLiteral("T&ipo:"), keyKind_);
    form->addRow(QStringLiteral("Tecla da c&have reta:"), straightKey_);
    // The paddles' settings in a box of their own, enabled with the paddles.
    auto* keyerBox = new QGroupBox(QStringLiteral("Manipulador iâmbico"));
    auto* keyerForm = new QFormLayout(keyerBox);
    keyerForm->addRow(QStringLiteral("Teclas das &pás:"), paddles_);
    keyerForm->addRow(QStringLiteral("Tecla do p&onto:"), dotKey_);
    keyerForm->addRow(QStringLiteral("Tec&la do traço:"), dashKey_);
    keyerForm->addRow(QStringLiteral("&Velocidade:"), keyerWpm_);
    keyerForm->addRow(QStringLiteral("P&eso:"), weight_);
    form->addRow(keyerBox);

    text_ = new QLabel;
    text_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    QFont big = text_->font();
    big.setPointSizeF(big.pointSizeF() * 2);
    text_->setFont(big);
    text_->setWordWrap(true);
    keyField_ = new QLineEdit;
    keyField_->setReadOnly(true);
    keyField_->setAccessibleName(QStringLiteral("Manipulador"));
    keyField_->setPlaceholderText(QStringLiteral("Com o foco aqui, o teclado é o manipulador"));
    auto* keyLabel = new QLabel(QStringLiteral("&Manipulador:"));
    keyLabel->setBuddy(keyField_);
    newText_ = new QPushButton(QStringLiteral("&Novo texto"));
    auto* evaluate = new QPushButton(QStringLiteral("&Avaliar"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(newText_);
    buttons->addWidget(evaluate);
    buttons->addStretch();
    result_ = new QPlainTextEdit;
    result_->setReadOnly(true);
    result_->setTabChangesFocus(true);
    result_->setAccessibleName(QStringLiteral("Resultado da transmissão"));
    column->addLayout(form);
    column->addWidget(new QLabel(QStringLiteral("Transmita:")));
    column->addWidget(text_);
    column->addWidget(keyLabel);
    column->addWidget(keyField_);
    column->addLayout(buttons);
    column->addWidget(result_, 1);

    keyerTimer_ = new QTimer(this);
    keyerTimer_->setSingleShot(true);
    keyerTimer_->setTimerType(Qt::PreciseTimer);
    connect(keyerTimer_, &QTimer::timeout, this, &SendTab::KeyerTimer);

    Describe();
    connect(keyKind_, &QComboBox::currentIndexChanged, this, &SendTab::Describe);
    connect(paddles_, &QComboBox::currentIndexChanged, this, &SendTab::Describe);
    for (KeyChoiceButton* button : {dotKey_, dashKey_, straightKey_})
        connect(button, &KeyChoiceButton::chosen, this, [this] {
            keys_ = {dotKey_->Key(), dashKey_->Key(), straightKey_->Key()};
            SaveSendingKeys(keys_);
            Describe();
        });
    connect(keyerWpm_, &QSpinBox::valueChanged, this,
            [this] { keyer_.SetSettings(TakeKeyerSettings()); });
    connect(weight_, &QSpinBox::valueChanged, this,
            [this] { keyer_.SetSettings(TakeKeyerSettings()); });
    connect(kind_, &QComboBox::currentIndexChanged, this, &SendTab::NewText);

    // Every key reaches the tab, which keys only with its own: a modifier keys only where
    // it is one of the keys chosen, so that Alt with a letter still reaches a control
    // (Alt+A evaluates) without keying an element first.
    using platform::HandKeyInput;
    keyInput_ = new HandKeyInput(keyField_, clock_, HandKeyInput::ModifierKeys::Key);
    connect(keyInput_, &HandKeyInput::pressed, this, &SendTab::KeyPressed);
    connect(keyInput_, &HandKeyInput::released, this, &SendTab::KeyReleased);
    connect(keyInput_, &HandKeyInput::focusLost, this, &SendTab::LetGo);
    connect(newText_, &QPushButton::clicked, this, &SendTab::NewText);
    connect(evaluate, &QPushButton::clicked, this, [this] { ShowReading(true); });
}

void SendTab::Describe() {
    const bool iambic = Iambic();
    const auto [dot, dash] = PaddleKeys();
    const auto name = [](int qtKey) { return platform::KeyName({qtKey}); };
    keyField_->setAccessibleDescription(
        iambic ? QStringLiteral("Pás do manipulador iâmbico: %1, %2 e [ para pontos; %3, %4 e ] "
                                "para traços")
                     .arg(platform::KeyName(keys_.dot), name(dot), platform::KeyName(keys_.dash),
                          name(dash))
               : QStringLiteral("Mantenha qualquer tecla ou %1 pressionada para transmitir: "
                                "curto para ponto, longo para traço")
                     .arg(platform::KeyName(keys_.straight)));
    for (QWidget* w : {static_cast<QWidget*>(paddles_), static_cast<QWidget*>(keyerWpm_),
                       static_cast<QWidget*>(weight_), static_cast<QWidget*>(dotKey_),
                       static_cast<QWidget*>(dashKey_)})
        w->setEnabled(iambic);
    straightKey_->setEnabled(!iambic);
    LetGo();
    keyer_.SetSettings(TakeKeyerSettings());
}

bool SendTab::Iambic() const {
    return keyKind_->currentIndex() > 0;
}

SendTab::~SendTab() {
    // The key field goes after this body, and its focus with it: its input must not call
    // into a tab that is no longer a SendTab.
    disconnect(keyInput_, nullptr, this, nullptr);
}

std::pair<int, int> SendTab::PaddleKeys() const {
    const PaddlePair& p = PaddlePairs[std::clamp(paddles_->currentIndex(), 0, 1)];
    return {p.dot, p.dash};
}

// The keys chosen first, so that a letter chosen for one paddle is no longer the other's.
std::optional<Paddle> SendTab::PaddleOf(const platform::HandKeyInput::Move& move) const {
    if (keys_.dot.Takes(move.qtKey, move.side)) return Paddle::Dot;
    if (keys_.dash.Takes(move.qtKey, move.side)) return Paddle::Dash;
    const auto [dot, dash] = PaddleKeys();
    if (move.qtKey == dot || move.qtKey == Qt::Key_BracketLeft) return Paddle::Dot;
    if (move.qtKey == dash || move.qtKey == Qt::Key_BracketRight) return Paddle::Dash;
    return std::nullopt;
}

KeyerSettings SendTab::TakeKeyerSettings() const {
    return {keyerWpm_->value(), weight_->value(),
            keyKind_->currentIndex() == 1 ? IambicMode::A : IambicMode::B};
}

void SendTab::NewText() {
    const Lesson at = current_();
    const int kind = kind_->currentIndex();
    if (kind == 0) {
        sendText_ = SendingGroup(at.lesson, random_);
    } else {
        const RoundContent content = NewRoundContent(
            kind == 1 ? ContentKind::Words : ContentKind::CallSigns, at.lesson,
            TimingFor(at.wordsPerMinute, at.effectiveWordsPerMinute), TextSeconds, {}, random_);
        sendText_ = content.text;
    }
    text_->setText(QString::fromStdString(sendText_));
    text_->setAccessibleName(QStringLiteral("Texto a transmitir: ") + Spaced(sendText_));
    LetGo();
    presses_.clear();
    recorded_ = false;
    result_->clear();
}

void SendTab::KeyPressed(const platform::HandKeyInput::Move& move) {
    const double seconds = Seconds(move.at);
    if (Iambic()) {
        const std::optional<Paddle> paddle = PaddleOf(move);
        if (!paddle) return;
        // An element from rest starts at the press itself, as a key's tone does.
        Sound(keyer_.Move(*paddle, true, seconds));
        KeyerTimer();
        return;
    }
    if (downAt_) return;
    if (!keys_.straight.Takes(move.qtKey, move.side) &&
        platform::HandKeyInput::IsModifier(move.qtKey))
        return;
    tone_.Play(move.when);
    downAt_ = seconds;
    held_ = {move.qtKey, move.side};
}

void SendTab::KeyReleased(const platform::HandKeyInput::Move& move) {
    const double seconds = Seconds(move.at);
    if (Iambic()) {
        const std::optional<Paddle> paddle = PaddleOf(move);
        if (!paddle) return;
        Sound(keyer_.Move(*paddle, false, seconds));
        KeyerTimer();
        return;
    }
    // Only the key held ends the hold: a modifier let go beside it does not.
    if (!downAt_ || !held_.Takes(move.qtKey, move.side)) return;
    tone_.Stop(move.when);
    presses_.push_back({*downAt_, std::max(seconds, *downAt_)});
    downAt_.reset();
    ShowReading(false);
}

void SendTab::LetGo() {
    // The held key's release goes elsewhere (or the key is a paddle now): it ends now,
    // unstamped.
    if (downAt_) {
        tone_.Stop(std::nullopt);
        presses_.push_back(
            {*downAt_, std::max(Seconds(std::chrono::steady_clock::now()), *downAt_)});
        downAt_.reset();
        ShowReading(false);
    }
    keyer_.Reset();
    keyerTimer_->stop();
}

// An element from rest starts as a key's tone at its paddle's moment; each one after it
// keeps the lead that start got, so every silence inside the keying is exact even when the
// first was answered late (a resting stream woken). Each stops as a rhythm's stop, so its
// tone is exactly as long as the keyer made it.
void SendTab::Sound(const std::vector<KeyerElement>& elements) {
    using platform::Schedule;
    for (const KeyerElement& e : elements) {
        tone_.Play(e.fromRest ? Schedule::InputEvent(TimeAt(e.start))
                              : Schedule::AfterInputEvent(TimeAt(e.start)));
        tone_.Stop(Schedule::Moment{TimeAt(e.stop), true, true});
        presses_.push_back({e.start, e.stop});
    }
    // A press from rest that proved to be bounce: its element was none.
    if (const std::optional<KeyerElement> withdrawn = keyer_.TakeWithdrawn()) {
        tone_.Stop(std::nullopt);
        std::erase_if(presses_, [&](const Press& p) { return p.down == withdrawn->start; });
        ShowReading(false);
    }
    if (!elements.empty()) ShowReading(false);
}

void SendTab::KeyerTimer() {
    const double now =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    Sound(keyer_.Advance(now + HandAhead));
    if (const std::optional<double> next = keyer_.NextDecision()) {
        const double wait = std::max(0.0, *next - HandAhead - now);
        keyerTimer_->start(std::chrono::milliseconds(static_cast<int>(wait * 1000)));
    }
}

void SendTab::ShowReading(bool final) {
    const Lesson at = current_();
    const KeyReading reading =
        ReadKeying(presses_, TimingFor(at.wordsPerMinute, at.effectiveWordsPerMinute).dot);
    QString text = QStringLiteral("Lido: %1").arg(QString::fromStdString(reading.text));
    if (final && !presses_.empty()) {
        const CopyScore right = ScoreCopy(sendText_, reading.text);
        const SendingScore s = ScoreSending(reading);
        QStringList wrong;
        for (const auto& [sent, read] : right.pairs)
            if (sent && sent != read)
                wrong << QStringLiteral("%1 lido como %2")
                             .arg(QLatin1Char(sent))
                             .arg(read ? QString(QLatin1Char(read)) : QStringLiteral("nada"));
        text += QStringLiteral("\nCaracteres certos: %1 de %2").arg(right.right).arg(right.sent);
        if (!wrong.isEmpty()) text += QStringLiteral("\nErros: ") + wrong.join(u"; ");
        text += QStringLiteral("\nSua velocidade: %1 PPM").arg(Number(s.wordsPerMinute));
        text += QStringLiteral("\nTraço/ponto: %1 (ideal 3)").arg(Number(s.dashToDot));
        text += QStringLiteral("\nEspaço entre elementos: %1 pontos (ideal 1)")
                    .arg(Number(s.elementGap));
        text +=
            QStringLiteral("\nEspaço entre caracteres: %1 pontos (ideal 3)").arg(Number(s.charGap));
        if (!reading.wordGaps.empty())
            text += QStringLiteral("\nEspaço entre palavras: %1 pontos (ideal 7)")
                        .arg(Number(s.wordGap));
        if (!recorded_ && right.sent > 0) {
            Round round;
            round.when = Now();
            round.lesson = at.lesson;
            round.wordsPerMinute = at.wordsPerMinute;
            round.effectiveWordsPerMinute = at.effectiveWordsPerMinute;
            round.content = std::string(SendingContent);
            round.sent = right.sent;
            round.right = right.right;
            round.wrong = right.wrong;
            round.missed = right.missed;
            round.extra = right.extra;
            round.sentWordsPerMinute = s.wordsPerMinute;
            round.dashToDot = s.dashToDot;
            round.elementGap = s.elementGap;
            round.charGap = s.charGap;
            round.wordGap = s.wordGap;
            record_(round);
            recorded_ = true;
        }
    }
    result_->setPlainText(text);
    if (final && !presses_.empty()) platform::Announce(this, text);
}

} // namespace curso
