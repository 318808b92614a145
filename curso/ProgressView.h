// SPDX-License-Identifier: MIT
// The Progresso tab: the copying rounds' scores over time, the characters still weak, the
// commonest confusions, the last sending round's measures, the last pile-up's score, and the
// history exported as CSV for a spreadsheet.
#pragma once

#include "curso/Progress.h"

#include <QWidget>
#include <vector>

class QLabel;
class QPushButton;

namespace curso {

class ScorePlot;

class ProgressView : public QWidget {
    Q_OBJECT
public:
    explicit ProgressView(QWidget* parent = nullptr);
    void Show(const std::vector<Round>& rounds);
    // Writes the history as CSV; the reason in Portuguese when it could not.
    static bool WriteCsv(const QString& path, const std::vector<Round>& rounds, QString& why);

private:
    void ExportCsv();

    std::vector<Round> rounds_;
    ScorePlot* plot_;
    QLabel* weak_;
    QLabel* confusions_;
    QLabel* sending_;
    QLabel* pileups_;
    QPushButton* export_;
    QLabel* exported_;
};

} // namespace curso
