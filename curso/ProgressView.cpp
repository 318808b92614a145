// SPDX-License-Identifier: MIT
#include "curso/ProgressView.h"

#include "curso/History.h"
#include "curso/ScorePlot.h"
#include "platform/FileWrite.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace curso {

namespace {

// Shows the learner's progress as a plot over text labels, and exports the history as CSV. Show()
// takes a Progress for the panel and a History callable, which it keeps in history_ until the
// export button is clicked. The panel draws on the rounds held in memory, while the export walks
// the history again through that callable, so the two can cover different numbers of rounds.
// ExportCsv() asks for a path and hands the work to WriteCsv(), which reports failure through its
// return value and a reason text.
QString Percent(double fraction) {
    return QLocale().toString(100 * fraction, 'f', 0) + QStringLiteral(" %");
}

// The label comes back without a parent; the constructor's layout, installed on the view, takes
// ownership of it.
QLabel* ReadableLabel() {
    auto* label = new QLabel;
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    // Must follow setTextInteractionFlags(), which sets a focus policy of its own and would undo
    // this one.
    label->setFocusPolicy(Qt::TabFocus);
    return label;
}

} // namespace

ProgressView::ProgressView(QWidget* parent) : QWidget(parent) {
    plot_ = new ScorePlot;
    weak_ = ReadableLabel();
    confusions_ = ReadableLabel();
    sending_ = ReadableLabel();
    pileups_ = ReadableLabel();
    export_ = new QPushButton(QStringLiteral("E&xportar histórico (CSV)…"));
    exported_ = ReadableLabel();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(export_);
    buttons->addWidget(exported_, 1);
    auto* column = new QVBoxLayout(this);
    column->addWidget(plot_, 1);
    column->addWidget(weak_);
    column->addWidget(confusions_);
    column->addWidget(sending_);
    column->addWidget(pileups_);
    column->addLayout(buttons);
    connect(export_, &QPushButton::clicked, this, &ProgressView::ExportCsv);
    // Fills the labels with their "nothing yet" texts and disables the export; it has to come last
    // because Show() writes through every widget made above.
    Show({}, {});
}

void ProgressView::Show(const Progress& progress, History history) {
    const std::vector<Round>& rounds = progress.rounds;
    history_ = std::move(history);
    // The total goes along separately because `rounds` may hold only the latest ones.
    plot_->SetRounds(CopyingRounds(rounds), progress.counts.copying);
    const std::vector<WeakCharacter> weak = WeakCharacters(rounds);
    QStringList weakText;
    for (const WeakCharacter& w : weak)
        weakText << QStringLiteral("%1 (%2)").arg(QString(QLatin1Char(w.character)),
                                                  Percent(w.Accuracy()));
    // The number goes in before the joined list, so a percent sign in the list is never taken for
    // a placeholder by a later arg().
    weak_->setText(
        weak.empty()
            ? QStringLiteral("Caracteres fracos: nenhum nas últimas %1 rodadas.").arg(RecentRounds)
            : QStringLiteral("Caracteres fracos (abaixo de 90 % nas últimas %1 "
                             "rodadas; o treino os toca mais): %2.")
                  .arg(RecentRounds)
                  .arg(weakText.join(QStringLiteral(", "))));
    QStringList confusionText;
    for (const Confusion& c : CommonConfusions(rounds, 5))
        confusionText << QStringLiteral("%1 copiado como %2 (%3×)")
                             .arg(QString(QLatin1Char(c.sent)), QString(QLatin1Char(c.copiedAs)))
                             .arg(c.count);
    confusions_->setText(confusionText.isEmpty()
                             ? QStringLiteral("Confusões mais comuns: nenhuma.")
                             : QStringLiteral("Confusões mais comuns: %1.")
                                   .arg(confusionText.join(QStringLiteral("; "))));
    const std::vector<Round> sending = SendingRounds(rounds);
    if (sending.empty()) {
        sending_->setText(QStringLiteral("Transmissão: nenhuma rodada avaliada ainda."));
    } else {
        // Taking back() as the latest relies on the rounds staying oldest first.
        const Round& last = sending.back();
        sending_->setText(
            QStringLiteral("Transmissão (última de %1 rodadas): %2 PPM, %3 certos de %4, "
                           "traço/ponto %5 (ideal 3), espaços de %6, %7 e %8 pontos (ideal "
                           "1, 3 e 7).")
                .arg(std::max(sending.size(), progress.counts.sending))
                .arg(QLocale().toString(last.sentWordsPerMinute, 'f', 1))
                .arg(last.right)
                .arg(last.sent)
                .arg(QLocale().toString(last.dashToDot, 'f', 1),
                     QLocale().toString(last.elementGap, 'f', 1),
                     QLocale().toString(last.charGap, 'f', 1),
                     QLocale().toString(last.wordGap, 'f', 1)));
    }
    const std::vector<Round> pileups = PileupRounds(rounds);
    if (pileups.empty()) {
        pileups_->setText(QStringLiteral("Pile-up: nenhum ainda."));
    } else {
        const Round& last = pileups.back();
        // The larger of the two numbers is shown: with 5000 pile-ups counted and 2000 kept it says
        // 5000, and it never falls below the rounds at hand.
        pileups_->setText(QStringLiteral("Pile-up (último de %1): %2 certos, %3 errados e %4 "
                                         "perdidos de %5 chamadas, %6.")
                              .arg(std::max(pileups.size(), progress.counts.pileups))
                              .arg(last.right)
                              .arg(last.wrong)
                              .arg(last.missed)
                              .arg(last.sent)
                              .arg(Percent(last.Score())));
    }
    // An empty history callable also keeps the button off, as there would be nothing to read from.
    export_->setEnabled(!rounds.empty() && history_);
}

// `why` is set only when this returns false.
bool ProgressView::WriteCsv(const QString& path, const History& history, QString& why) {
    std::string csv = CsvHeader();
    // The callable is tested first, since calling an empty std::function throws. The whole CSV is
    // built in memory before the file is touched, so a failed read leaves an existing file at
    // `path` as it was.
    if (!history || !history([&](const Round& r) { csv += CsvLine(r); })) {
        why = QStringLiteral("Não foi possível ler o histórico para exportá-lo.");
        return false;
    }
    if (platform::WriteWholeFile(path.toStdString(),
                                 reinterpret_cast<const std::uint8_t*>(csv.data()), csv.size()))
        return true;
    why = QStringLiteral("Não foi possível gravar %1.").arg(path);
    return false;
}

void ProgressView::ExportCsv() {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Exportar o histórico"),
                                                      QStringLiteral("quivel-curso.csv"),
                                                      QStringLiteral("Planilha CSV (*.csv)"));
    // A cancelled dialog gives an empty path; the previous message then stays.
    if (path.isEmpty()) return;
    QString why;
    // The condition runs WriteCsv() before either branch is evaluated, so `why` is already filled
    // when it is chosen.
    exported_->setText(WriteCsv(path, history_, why)
                           ? QStringLiteral("Histórico exportado para %1.").arg(path)
                           : why);
}

} // namespace curso
