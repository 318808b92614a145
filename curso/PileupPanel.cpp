// SPDX-License-Identifier: MIT
#include "curso/PileupPanel.h"

#include "curso/CallSigns.h"
#include "curso/Koch.h"
#include "curso/Lists.h"
#include "curso/RoundImage.h"

#include <QAccessible>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBrowser>
#include <algorithm>
#include <random>

namespace curso {

namespace {

// Seconds of the pile-up's noise after the last caller, to answer in.
constexpr double AnswerPause = 4;

// Joins the calls with commas for the score text, in the order they were recorded; an empty list
// gives an empty string, so ShowScore tests for that before using it.
QString Calls(const std::vector<std::string>& calls) {
    QStringList list;
    for (const std::string& c : calls)
        list << QString::fromStdString(c);
    return list.join(QStringLiteral(", "));
}

} // namespace

// Child widgets are created without a parent; adding them to the layout installed on this group
// box hands them to it, and Qt then deletes them with the panel. The result browser belongs to the
// caller and is only written to here. The random seed makes the pile-ups differ from one run of
// the program to the next.
PileupPanel::PileupPanel(tonegen::TToneGen& tone, platform::ISoundService& sound,
                         std::function<std::optional<Settings>()> settings, QTextBrowser* result,
                         QWidget* parent)
    : QGroupBox(QStringLiteral("Pile-up"), parent), settings_(std::move(settings)), result_(result),
      seed_(std::random_device{}()) {
    player_ = new CoursePlayer(tone, sound, this);
    // The end of a call's sound drives the pile-up forward when the learner gives no answer:
    // CallEnded then starts the next call.
    connect(player_, &CoursePlayer::finished, this, &PileupPanel::CallEnded);

    start_ = new QPushButton(QStringLiteral("Pile-&up"));
    start_->setToolTip(QStringLiteral("Várias estações chamam ao mesmo tempo, cada uma no seu "
                                      "tom, velocidade e força: responda a uma de cada vez"));
    stations_ = new QSpinBox;
    stations_->setRange(1, MaxPileupStations);
    stations_->setValue(3);
    stations_->setAccessibleName(QStringLiteral("Estações chamando"));
    calls_ = new QSpinBox;
    calls_->setRange(1, 50);
    calls_->setValue(10);
    calls_->setAccessibleName(QStringLiteral("Chamadas no pile-up"));
    answer_ = new QLineEdit;
    answer_->setAccessibleName(QStringLiteral("Indicativo ouvido"));
    answer_->setToolTip(QStringLiteral("Digite o indicativo de uma estação e tecle Enter"));
    // The answer field takes input only while a pile-up runs: StartOrStop enables it and Stop
    // disables it again.
    answer_->setEnabled(false);
    status_ = new QLabel;
    status_->setWordWrap(true);
    status_->setAccessibleName(QStringLiteral("Andamento do pile-up"));

    auto* counts = new QHBoxLayout;
    counts->addWidget(start_);
    counts->addWidget(new QLabel(QStringLiteral("Estações:")));
    counts->addWidget(stations_);
    counts->addWidget(new QLabel(QStringLiteral("Chamadas:")));
    counts->addWidget(calls_);
    counts->addStretch();
    auto* form = new QFormLayout(this);
    form->addRow(counts);
    auto* answerLabel = new QLabel(QStringLiteral("Indic&ativo ouvido:"));
    answerLabel->setBuddy(answer_);
    form->addRow(answerLabel, answer_);
    form->addRow(status_);

    connect(start_, &QPushButton::clicked, this, &PileupPanel::StartOrStop);
    connect(answer_, &QLineEdit::returnPressed, this, &PileupPanel::Answer);
}

// Returns a copy, so the caller's list stays valid after the pile-up moves on or ends.
std::vector<PileupCaller> PileupPanel::Calling() const {
    return pileup_ ? pileup_->Calling() : std::vector<PileupCaller>{};
}

// One button serves both ways, and pileup_ holding a value is what decides between them. Nothing
// is changed until settings_ has given a value, so a refused start leaves the panel as it was.
void PileupPanel::StartOrStop() {
    if (Running()) return Stop();
    const std::optional<Settings> settings = settings_();
    if (!settings) return;
    // Emitted before the pile-up is made and the first call is played, so that listeners can
    // silence their own sound first.
    emit started();
    // A copy is kept for the whole pile-up: changes made in the tab meanwhile affect neither the
    // calls still to come nor the lesson and speed stored with the round.
    running_ = *settings;
    // The seed counter goes on from one use to the next. Starting from 100, the pile-up takes 100
    // and its first calls take 101 and 102, so a second pile-up does not repeat the first.
    pileup_.emplace(stations_->value(), running_.frequency, running_.wordsPerMinute, seed_++,
                    LessonCharacters(running_.lesson));
    call_ = 0;
    // The lists are emptied at the start and not at the end, since ShowScore still reads them
    // while stopping.
    right_.clear();
    wrong_.clear();
    gaveUp_.clear();
    start_->setText(QStringLiteral("Parar pile-&up"));
    // The number of calls is read from its spin box again in NextCall and ShowStatus, so it must
    // not change while the pile-up runs.
    stations_->setEnabled(false);
    calls_->setEnabled(false);
    answer_->clear();
    answer_->setEnabled(true);
    answer_->setFocus();
    // Tells the learner whether the calls keep to the lesson's characters, and if they don't, what
    // the lesson lacks for that.
    const CallSignLack lack = WhatCallSignsLack(ShippedLists(), LessonCharacters(running_.lesson));
    const QString calls =
        pileup_->CallsWithinCharacters()
            ? QStringLiteral("Os indicativos usam só os caracteres da lição %1.")
                  .arg(running_.lesson)
            : QStringLiteral("A lição %1 %2: os indicativos usam todos os caracteres.")
                  .arg(running_.lesson)
                  .arg(QString::fromUtf8(CallSignLackSaid(lack)));
    result_->setPlainText(QStringLiteral("Pile-up: digite o indicativo de uma estação que "
                                         "você ouvir e tecle Enter; depois outro. Com ? todas "
                                         "repetem; com parte de um indicativo e ? (PY2?), as "
                                         "que o têm. ") +
                          calls);
    NextCall();
}

// Reached from the start, from the end of a call's sound and from an answer, so calls repeated on
// request count towards the limit too. With 10 chosen, the tenth pass sets call_ to 10 and plays;
// the eleventh finds the limit reached and stops. Callers return straight after it, because
// pileup_ may be gone by then.
void PileupPanel::NextCall() {
    if (call_ >= calls_->value()) return Stop();
    ++call_;
    // The same seed serves the choice of callers and the making of their sound, so one number
    // fixes both for this call.
    const std::uint64_t seed = seed_++;
    player_->PlayImage(MakePileupCallImage(pileup_->NewCall(seed), running_.frequency,
                                           running_.noiseDb, AnswerPause, seed));
    ShowStatus();
}

void PileupPanel::CallEnded() {
    // A finished signal that arrives when no pile-up is running must not start a call.
    if (!pileup_) return;
    // No answer at all in this call: those that called have called once more, and those
    // that have called long enough give up.
    for (std::string& call : pileup_->CallEnded())
        gaveUp_.push_back(std::move(call));
    NextCall();
}

// Blanks around the text and its case don't matter: " py2abc " is judged as "PY2ABC". An empty
// line is ignored and costs nothing.
void PileupPanel::Answer() {
    const std::string typed = answer_->text().trimmed().toUpper().toStdString();
    if (!pileup_ || typed.empty()) return;
    // Time since the sound of the present call began. It must be taken before NextCall, which
    // starts another sound and with it another starting time.
    const double seconds =
        std::chrono::duration<double>(Steady::now() - player_->ImageStart()).count();
    answer_->clear();
    switch (pileup_->Answer(typed, seconds)) {
    case PileupAnswer::Right:
        right_.push_back(typed);
        NextCall(); // the station answered leaves; the others call again, a new one joins
        return;
    case PileupAnswer::Repeat:
        NextCall(); // those asked call again at once
        return;
    case PileupAnswer::Wrong:
        // No station has that call: the call goes on, another try is allowed.
        wrong_.push_back(typed);
        ShowStatus();
        return;
    }
}

// Needs a running pile-up, since it reads pileup_ without a test.
void PileupPanel::ShowStatus() {
    const PileupScore& s = pileup_->Score();
    status_->setText(QStringLiteral("Chamada %1 de %2, %3 estações chamando. Certos: %4, "
                                    "errados: %5, perdidos: %6.")
                         .arg(call_)
                         .arg(calls_->value())
                         .arg(pileup_->Calling().size())
                         .arg(s.right)
                         .arg(s.wrong)
                         .arg(s.missed));
}

// The order matters: the status, the score and the round are read from pileup_ before it is reset,
// and scored is emitted last, when Running() is already false and the controls are back to rest.
// Calling it with nothing running does nothing.
void PileupPanel::Stop() {
    if (!pileup_) return;
    player_->Stop();
    ShowStatus();
    ShowScore();
    const std::optional<Round> round = PileupRound(pileup_->Score(), Now());
    pileup_.reset();
    start_->setText(QStringLiteral("Pile-&up"));
    stations_->setEnabled(true);
    calls_->setEnabled(true);
    answer_->setEnabled(false);
    if (!round) return;
    // PileupRound gets just the score and the time, so the lesson and the speed come from the
    // settings kept at the start. Both speeds are set to the same value.
    Round kept = *round;
    kept.lesson = running_.lesson;
    kept.wordsPerMinute = kept.effectiveWordsPerMinute = running_.wordsPerMinute;
    emit scored(kept);
}

// Must run before pileup_ is reset. The fraction counts missed stations as well: 8 right, 1 wrong
// and 1 missed make 10 calls and 0.8, shown as 80 %.
void PileupPanel::ShowScore() {
    const PileupScore& s = pileup_->Score();
    const int calls = s.right + s.wrong + s.missed;
    // A pile-up stopped before anything was answered or missed has no calls, and the test avoids
    // dividing by zero.
    const double fraction = calls ? static_cast<double>(s.right) / calls : 0;
    const QLocale locale;
    // The verdict first, then the counts and the speed, then the calls themselves.
    QString verdict;
    // Stations may have given up even so; without a single answer the verdict says that it doesn't
    // count, whatever the missed ones.
    if (s.right + s.wrong == 0)
        verdict = QStringLiteral("Nenhuma resposta: este pile-up não conta como nota.");
    else if (fraction >= PassingScore)
        verdict = QStringLiteral("Ótimo pile-up: %1 % das chamadas atendidas corretamente.")
                      .arg(locale.toString(100 * fraction, 'f', 0));
    else
        verdict =
            QStringLiteral("%1 % das chamadas atendidas corretamente: faltam %2 pontos para 90 %.")
                .arg(locale.toString(100 * fraction, 'f', 0),
                     locale.toString(100 * (PassingScore - fraction), 'f', 0));
    const QString counts =
        QStringLiteral("Certos: %1, errados: %2, perdidos (desistiram sem resposta): %3.")
            .arg(s.right)
            .arg(s.wrong)
            .arg(s.missed);
    QString speed;
    // At least one right answer also keeps the divisor below from being zero. The seconds are
    // averaged over right and wrong answers together.
    if (s.right > 0)
        speed = QStringLiteral("Copiadas corretamente a %1 PPM em média, %2 s por resposta.")
                    .arg(locale.toString(s.rightWpm, 'f', 1),
                         locale.toString(s.seconds / (s.right + s.wrong), 'f', 1));
    QStringList details;
    if (!right_.empty())
        details << QStringLiteral("Atendidos corretamente: %1.").arg(Calls(right_));
    if (!wrong_.empty())
        details << QStringLiteral("Respostas que nenhuma estação tinha: %1.").arg(Calls(wrong_));
    if (!gaveUp_.empty())
        details << QStringLiteral("Desistiram sem resposta: %1.").arg(Calls(gaveUp_));
    // The three texts go in with one arg call, which replaces the places in a single pass, so a
    // percent sign inside the verdict can't be taken for a place. Escaping keeps them plain text
    // in the HTML.
    QString html = QStringLiteral("<p><b>%1</b></p><p>%2 %3</p>")
                       .arg(verdict.toHtmlEscaped(), counts.toHtmlEscaped(), speed.toHtmlEscaped());
    // The details hold what the learner typed, where a character such as < must show as itself.
    for (const QString& d : details)
        html += QStringLiteral("<p>%1</p>").arg(d.toHtmlEscaped());
    result_->setHtml(html);
    // Gives assistive technology the verdict, counts and speed as plain text, without the lists of
    // calls. The event below announces the change, since setting the description alone need not be
    // spoken.
    result_->setAccessibleDescription(verdict + QLatin1Char(' ') + counts + QLatin1Char(' ') +
                                      speed);
    QAccessibleEvent changed(result_, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

} // namespace curso
