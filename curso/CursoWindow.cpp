// SPDX-License-Identifier: MIT
#include "curso/CursoWindow.h"

#include "curso/Export.h"
#include "curso/ExportDialog.h"
#include "curso/Groups.h"
#include "curso/Koch.h"
#include "curso/Score.h"
#include "platform/qt/KeyRepeatFilter.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <chrono>

namespace curso {

namespace {

enum Content { Groups, Words, CallSigns };

std::vector<std::string> ListResource(const QString& name) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray text = file.readAll();
    return ListEntries(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

QString Spaced(std::string_view characters) {
    QString out;
    for (const char c : characters) {
        if (!out.isEmpty()) out += QLatin1Char(' ');
        out += QLatin1Char(c);
    }
    return out;
}

QString Number(double value) {
    return QLocale().toString(value, 'f', 1);
}

QSpinBox* SpinBox(int least, int most, const QString& name) {
    auto* box = new QSpinBox;
    box->setRange(least, most);
    box->setAccessibleName(name);
    return box;
}

} // namespace

CursoWindow::CursoWindow(platform::SoundOutput sound, platform::IClock& clock,
                         std::optional<std::string> progressPath, QWidget* parent)
    : QWidget(parent), clock_(clock), tone_(std::make_unique<tonegen::TToneGen>(sound)),
      progressPath_(std::move(progressPath)), random_(std::random_device{}()) {
    setWindowTitle(QStringLiteral("QUIVEL Curso"));
    tone_->SetDuration(1000);
    tone_->SetLoop(true);
    tone_->SetAMAmplitude(0);
    player_ = new CoursePlayer(*tone_, this);
    connect(player_, &CoursePlayer::finished, this, &CursoWindow::RoundEnded);
    words_ = ListResource(QStringLiteral(":/curso/palavras.txt"));
    callSigns_ = ListResource(QStringLiteral(":/curso/indicativos.txt"));

    auto* layout = new QVBoxLayout(this);
    notice_ = new QLabel;
    notice_->setWordWrap(true);
    notice_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    notice_->hide();
    layout->addWidget(notice_);
    tabs_ = new QTabWidget;
    tabs_->setAccessibleName(QStringLiteral("Modo de estudo"));
    auto* copyTab = new QWidget;
    auto* sendTab = new QWidget;
    tabs_->addTab(copyTab, QStringLiteral("&Receber"));
    tabs_->addTab(sendTab, QStringLiteral("&Transmitir"));
    layout->addWidget(tabs_);
    BuildCopyTab(copyTab);
    BuildSendTab(sendTab);

    if (progressPath_) {
        const LoadedProgress loaded = LoadProgress(*progressPath_);
        progress_ = loaded.progress;
        ShowLoadNotice(loaded);
        saveAllowed_ = loaded.found != LoadedProgress::Found::Unmovable;
    }
    ApplyProgress();
    NewSendGroup();
}

CursoWindow::~CursoWindow() {
    player_->Stop();
    tone_->Stop();
    Save(); // the lesson and speeds chosen last are there at the next start
}

void CursoWindow::BuildCopyTab(QWidget* tab) {
    auto* form = new QFormLayout;
    lesson_ = SpinBox(FirstLesson, LastLesson, QStringLiteral("Lição"));
    lessonCharacters_ = new QLabel;
    auto* lessonRow = new QHBoxLayout;
    lessonRow->addWidget(lesson_);
    lessonRow->addWidget(lessonCharacters_, 1);
    form->addRow(QStringLiteral("&Lição:"), lessonRow);
    static_cast<QLabel*>(form->labelForField(lessonRow))->setBuddy(lesson_);
    wpm_ = SpinBox(MinWordsPerMinute, MaxWordsPerMinute, QStringLiteral("Velocidade em PPM"));
    form->addRow(QStringLiteral("&Velocidade (PPM):"), wpm_);
    effectiveWpm_ = SpinBox(MinWordsPerMinute, MaxWordsPerMinute,
                            QStringLiteral("Velocidade efetiva em PPM (Farnsworth)"));
    form->addRow(QStringLiteral("Velocidade &efetiva (PPM):"), effectiveWpm_);
    frequency_ = SpinBox(MinFrequency, MaxFrequency, QStringLiteral("Tom em hertz"));
    form->addRow(QStringLiteral("Tom (&Hz):"), frequency_);
    minutes_ = SpinBox(1, 30, QStringLiteral("Duração em minutos"));
    form->addRow(QStringLiteral("&Duração (min):"), minutes_);
    content_ = new QComboBox;
    content_->addItems({QStringLiteral("Grupos de cinco da lição"), QStringLiteral("Palavras"),
                        QStringLiteral("Indicativos de chamada")});
    content_->setAccessibleName(QStringLiteral("Conteúdo"));
    form->addRow(QStringLiteral("Co&nteúdo:"), content_);

    start_ = new QPushButton(QStringLiteral("&Começar"));
    export_ = new QPushButton(QStringLiteral("E&xportar WAV…"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(start_);
    buttons->addWidget(export_);
    buttons->addStretch();

    copy_ = new QPlainTextEdit;
    copy_->setAccessibleName(QStringLiteral("Sua cópia"));
    copy_->setTabChangesFocus(true);
    auto* copyLabel = new QLabel(QStringLiteral("&Sua cópia (digite o que ouvir):"));
    copyLabel->setBuddy(copy_);
    correct_ = new QPushButton(QStringLiteral("C&orrigir"));
    nextLesson_ = new QPushButton(QStringLiteral("&Próxima lição"));
    nextLesson_->hide();
    copyResult_ = new QPlainTextEdit;
    copyResult_->setReadOnly(true);
    copyResult_->setTabChangesFocus(true);
    copyResult_->setAccessibleName(QStringLiteral("Resultado da cópia"));
    auto* resultButtons = new QHBoxLayout;
    resultButtons->addWidget(correct_);
    resultButtons->addWidget(nextLesson_);
    resultButtons->addStretch();

    auto* column = new QVBoxLayout(tab);
    column->addLayout(form);
    column->addLayout(buttons);
    column->addWidget(copyLabel);
    column->addWidget(copy_, 1);
    column->addLayout(resultButtons);
    column->addWidget(copyResult_, 1);

    connect(lesson_, &QSpinBox::valueChanged, this, [this] {
        lessonCharacters_->setText(Spaced(LessonCharacters(lesson_->value())));
        TakeSettings();
    });
    connect(wpm_, &QSpinBox::valueChanged, this, [this] {
        effectiveWpm_->setMaximum(wpm_->value());
        TakeSettings();
    });
    for (QSpinBox* box : {effectiveWpm_, frequency_, minutes_})
        connect(box, &QSpinBox::valueChanged, this, &CursoWindow::TakeSettings);
    connect(start_, &QPushButton::clicked, this, &CursoWindow::StartOrStopRound);
    connect(correct_, &QPushButton::clicked, this, &CursoWindow::Correct);
    connect(nextLesson_, &QPushButton::clicked, this, &CursoWindow::NextLesson);
    connect(export_, &QPushButton::clicked, this, &CursoWindow::Export);
}

void CursoWindow::BuildSendTab(QWidget* tab) {
    auto* column = new QVBoxLayout(tab);
    sendGroup_ = new QLabel;
    sendGroup_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    QFont big = sendGroup_->font();
    big.setPointSizeF(big.pointSizeF() * 2);
    sendGroup_->setFont(big);
    keyField_ = new QLineEdit;
    keyField_->setReadOnly(true);
    keyField_->setAccessibleName(QStringLiteral("Manipulador"));
    keyField_->setAccessibleDescription(
        QStringLiteral("Mantenha qualquer tecla pressionada para transmitir: curto para ponto, "
                       "longo para traço"));
    keyField_->setPlaceholderText(
        QStringLiteral("Com o foco aqui, qualquer tecla é o manipulador"));
    auto* keyLabel = new QLabel(QStringLiteral("&Manipulador:"));
    keyLabel->setBuddy(keyField_);
    newGroup_ = new QPushButton(QStringLiteral("&Novo grupo"));
    auto* evaluate = new QPushButton(QStringLiteral("&Avaliar"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(newGroup_);
    buttons->addWidget(evaluate);
    buttons->addStretch();
    sendResult_ = new QPlainTextEdit;
    sendResult_->setReadOnly(true);
    sendResult_->setTabChangesFocus(true);
    sendResult_->setAccessibleName(QStringLiteral("Resultado da transmissão"));
    column->addWidget(new QLabel(QStringLiteral("Transmita:")));
    column->addWidget(sendGroup_);
    column->addWidget(keyLabel);
    column->addWidget(keyField_);
    column->addLayout(buttons);
    column->addWidget(sendResult_, 1);

    // Any key keys, but a modifier: Alt with a letter still reaches a control (Alt+A
    // evaluates) without keying an element first.
    const auto keys = [](int qtKey) {
        return qtKey != Qt::Key_Alt && qtKey != Qt::Key_AltGr && qtKey != Qt::Key_Control &&
               qtKey != Qt::Key_Shift && qtKey != Qt::Key_Meta && qtKey != Qt::Key_Super_L &&
               qtKey != Qt::Key_Super_R;
    };
    auto* keyEvents = new platform::KeyRepeatFilter(keyField_);
    connect(keyEvents, &platform::KeyRepeatFilter::pressed, this,
            [this, keys](int qtKey, unsigned long stamp) {
                if (keys(qtKey)) KeyPressed(stamp);
            });
    connect(keyEvents, &platform::KeyRepeatFilter::released, this,
            [this, keys](int qtKey, unsigned long stamp) {
                if (keys(qtKey)) KeyReleased(stamp);
            });
    connect(keyEvents, &platform::KeyRepeatFilter::focusLost, this, [this] { KeyReleased(0); });
    connect(newGroup_, &QPushButton::clicked, this, &CursoWindow::NewSendGroup);
    connect(evaluate, &QPushButton::clicked, this, [this] { ShowReading(true); });
}

void CursoWindow::ShowLoadNotice(const LoadedProgress& loaded) {
    using Found = LoadedProgress::Found;
    if (loaded.found == Found::SetAside) {
        notice_->setText(QStringLiteral("O arquivo de progresso estava danificado ou não é do "
                                        "QUIVEL Curso; foi guardado como %1 e o curso "
                                        "recomeça da primeira lição.")
                             .arg(QString::fromStdString(loaded.setAsideTo)));
        notice_->show();
    } else if (loaded.found == Found::Unmovable) {
        notice_->setText(QStringLiteral("O arquivo de progresso %1 está danificado e não pôde "
                                        "ser posto de lado; o progresso desta sessão não será "
                                        "guardado.")
                             .arg(QString::fromStdString(progressPath_.value_or(""))));
        notice_->show();
    }
}

void CursoWindow::ApplyProgress() {
    const Progress p = progress_; // the boxes' signals write back as they are set
    lesson_->setValue(p.lesson);
    lessonCharacters_->setText(Spaced(LessonCharacters(p.lesson)));
    wpm_->setValue(p.wordsPerMinute);
    effectiveWpm_->setMaximum(p.wordsPerMinute);
    effectiveWpm_->setValue(p.effectiveWordsPerMinute);
    frequency_->setValue(p.frequency);
    minutes_->setValue(p.minutes);
    progress_ = p;
    tone_->SetFrequency(p.frequency); // also when the box already showed it and said nothing
}

void CursoWindow::TakeSettings() {
    progress_.lesson = lesson_->value();
    progress_.wordsPerMinute = wpm_->value();
    progress_.effectiveWordsPerMinute = effectiveWpm_->value();
    progress_.frequency = frequency_->value();
    progress_.minutes = minutes_->value();
    tone_->SetFrequency(progress_.frequency);
}

void CursoWindow::Save() {
    if (!progressPath_ || !saveAllowed_) return;
    if (!SaveProgress(*progressPath_, progress_)) {
        notice_->setText(QStringLiteral("Não foi possível guardar o progresso em %1.")
                             .arg(QString::fromStdString(*progressPath_)));
        notice_->show();
    }
}

Timing CursoWindow::CurrentTiming() const {
    return TimingFor(progress_.wordsPerMinute, progress_.effectiveWordsPerMinute);
}

std::string CursoWindow::NewRoundText() {
    const Timing timing = CurrentTiming();
    const double seconds = 60.0 * progress_.minutes;
    const int content = content_->currentIndex();
    const std::vector<std::string>& list = content == Words ? words_ : callSigns_;
    if (content == Groups || list.empty()) {
        const std::string_view characters = LessonCharacters(progress_.lesson);
        return curso::RoundText(seconds, timing, [&] { return RandomGroup(characters, random_); });
    }
    std::uniform_int_distribution<std::size_t> pick(0, list.size() - 1);
    return curso::RoundText(seconds, timing, [&] { return list[pick(random_)]; });
}

void CursoWindow::StartOrStopRound() {
    if (player_->Playing()) {
        player_->Stop();
        // Stopped early: what was sounded is what the copy is scored against.
        roundText_ = std::string(SoundedPart(roundText_, player_->TonesStarted()));
        RoundEnded();
        return;
    }
    roundText_ = NewRoundText();
    copy_->clear();
    copyResult_->clear();
    nextLesson_->hide();
    start_->setText(QStringLiteral("&Parar"));
    copy_->setFocus();
    player_->Play(Rhythm(roundText_, CurrentTiming()));
}

void CursoWindow::RoundEnded() {
    start_->setText(QStringLiteral("&Começar"));
    copyResult_->setPlainText(
        QStringLiteral("Fim da rodada. Termine de digitar e escolha Corrigir (Alt+O)."));
}

void CursoWindow::Correct() {
    if (roundText_.empty()) {
        copyResult_->setPlainText(QStringLiteral("Comece uma rodada primeiro (Alt+C)."));
        return;
    }
    if (player_->Playing()) {
        player_->Stop();
        roundText_ = std::string(SoundedPart(roundText_, player_->TonesStarted()));
    }
    start_->setText(QStringLiteral("&Começar"));
    const CopyScore score = ScoreCopy(roundText_, copy_->toPlainText().toStdString());
    QString sent, copied;
    for (const auto& [s, c] : score.pairs) {
        sent += s ? QLatin1Char(s) : QLatin1Char('_');
        copied += c ? QLatin1Char(c) : QLatin1Char('_');
    }
    QString text = QStringLiteral("Acertos: %1 de %2 (%3 %)\n")
                       .arg(score.right)
                       .arg(score.sent + score.extra)
                       .arg(Number(100 * score.Fraction()));
    text += QStringLiteral("Errados: %1, faltando: %2, a mais: %3\n")
                .arg(score.wrong)
                .arg(score.missed)
                .arg(score.extra);
    text += QStringLiteral("Enviado: %1\nCopiado: %2\n").arg(sent, copied);
    QStringList errors;
    for (const auto& [character, tally] : score.byCharacter)
        if (tally.right < tally.sent)
            errors << QStringLiteral("%1: %2 de %3 errados")
                          .arg(QLatin1Char(character))
                          .arg(tally.sent - tally.right)
                          .arg(tally.sent);
    if (!errors.isEmpty())
        text += QStringLiteral("Erros por caractere: ") + errors.join(u"; ");
    else
        text += score.extra ? QStringLiteral("Nenhum caractere enviado foi errado.")
                            : QStringLiteral("Nenhum erro.");
    const bool passed = score.Fraction() >= PassingScore && content_->currentIndex() == Groups;
    if (passed && progress_.lesson < LastLesson) {
        text += QStringLiteral("\nAprovado! A lição %1 acrescenta %2.")
                    .arg(progress_.lesson + 1)
                    .arg(QLatin1Char(KochOrder[static_cast<std::size_t>(progress_.lesson) + 1]));
        nextLesson_->show();
    }
    copyResult_->setPlainText(text);
    progress_.lastScores.push_back(score.Fraction());
    if (progress_.lastScores.size() > KeptScores)
        progress_.lastScores.erase(progress_.lastScores.begin());
    Save();
}

void CursoWindow::NextLesson() {
    nextLesson_->hide();
    lesson_->setValue(std::min(LastLesson, progress_.lesson + 1));
    Save();
    start_->setFocus();
}

void CursoWindow::Export() {
    if (roundText_.empty()) roundText_ = NewRoundText();
    const QString said =
        ExportRoundWithDialog(this, {roundText_, progress_.lesson, progress_.wordsPerMinute,
                                     progress_.effectiveWordsPerMinute, progress_.frequency});
    if (!said.isEmpty()) copyResult_->setPlainText(said);
}

void CursoWindow::NewSendGroup() {
    sendText_ = RandomGroup(LessonCharacters(progress_.lesson), random_);
    sendGroup_->setText(QString::fromStdString(sendText_));
    sendGroup_->setAccessibleName(QStringLiteral("Grupo a transmitir: ") + Spaced(sendText_));
    presses_.clear();
    downAt_.reset();
    sendResult_->clear();
}

platform::When CursoWindow::KeyMoment(unsigned long stamp, double& seconds) {
    const auto ticks = static_cast<std::uint32_t>(stamp);
    const platform::When when = stamp ? clock_.InputEventMoment(ticks) : std::nullopt;
    const auto at = when ? when->at : std::chrono::steady_clock::now();
    seconds = std::chrono::duration<double>(at.time_since_epoch()).count();
    return when;
}

void CursoWindow::KeyPressed(unsigned long stamp) {
    if (downAt_) return;
    double seconds = 0;
    tone_->Play(KeyMoment(stamp, seconds));
    downAt_ = seconds;
}

void CursoWindow::KeyReleased(unsigned long stamp) {
    if (!downAt_) return;
    double seconds = 0;
    tone_->Stop(KeyMoment(stamp, seconds));
    presses_.push_back({*downAt_, std::max(seconds, *downAt_)});
    downAt_.reset();
    ShowReading(false);
}

void CursoWindow::ShowReading(bool final) {
    const KeyReading reading = ReadKeying(presses_, CurrentTiming().dot);
    QString text = QStringLiteral("Lido: %1").arg(QString::fromStdString(reading.text));
    if (final && !presses_.empty()) {
        const CopyScore right = ScoreCopy(sendText_, reading.text);
        const SendingScore s = ScoreSending(reading);
        text += QStringLiteral("\nCaracteres certos: %1 de %2").arg(right.right).arg(right.sent);
        text += QStringLiteral("\nSua velocidade: %1 PPM").arg(Number(s.wordsPerMinute));
        text += QStringLiteral("\nTraço/ponto: %1 (ideal 3)").arg(Number(s.dashToDot));
        text += QStringLiteral("\nEspaço entre elementos: %1 pontos (ideal 1)")
                    .arg(Number(s.elementGap));
        text +=
            QStringLiteral("\nEspaço entre caracteres: %1 pontos (ideal 3)").arg(Number(s.charGap));
        if (!reading.wordGaps.empty())
            text += QStringLiteral("\nEspaço entre palavras: %1 pontos (ideal 7)")
                        .arg(Number(s.wordGap));
    }
    sendResult_->setPlainText(text);
}

} // namespace curso
