// SPDX-License-Identifier: MIT
// A plot of the rounds' scores in the order they were copied: the pass mark as a line
// across, and a mark where the lesson changed. Painted with the window's own palette, so
// it reads in light and dark styles alike; a screen reader gets the same in one sentence.
#pragma once

#include "curso/Progress.h"

#include <QWidget>
#include <vector>

namespace curso {

class ScorePlot : public QWidget {
    Q_OBJECT
public:
    explicit ScorePlot(QWidget* parent = nullptr);
    void SetRounds(std::vector<Round> rounds);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Round> rounds_;
};

// What the plot shows, said in words.
QString PlotSummary(const std::vector<Round>& rounds);

} // namespace curso
