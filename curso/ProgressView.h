// SPDX-License-Identifier: MIT
// The Progresso tab: the copying rounds' scores over time, the characters still weak, the
// commonest confusions, the last sending round's measures, the last pile-up's score, and the
// history exported as CSV for a spreadsheet.
#pragma once

#include "curso/Progress.h"

#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;

namespace curso {

class ScorePlot;

class ProgressView : public QWidget {
    Q_OBJECT
public:
    explicit ProgressView(QWidget* parent = nullptr);
    // Gives every round of the history in turn, oldest first; false when it cannot.
    using History = std::function<bool(const std::function<void(const Round&)>&)>;
    // Shows the latest rounds and the counts of the whole history; the CSV takes the
    // whole of `history`.
    void Show(const Progress& progress, History history);
    // Writes the whole history as CSV; the reason in Portuguese when it could not.
    static bool WriteCsv(const QString& path, const History& history, QString& why);

private:
    void ExportCsv();

    History history_;
    ScorePlot* plot_;
    QLabel* weak_;
    QLabel* confusions_;
    QLabel* sending_;
    QLabel* pileups_;
    QPushButton* export_;
    QLabel* exported_;
};

} // namespace curso
