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
    // The latest copying rounds, and how many the whole history holds.
    void SetRounds(std::vector<Round> rounds, std::size_t total);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Round> rounds_;
    std::size_t total_ = 0;
};

// What the plot shows, said in words: `rounds` the latest, of `total` in the history.
QString PlotSummary(const std::vector<Round>& rounds, std::size_t total);

} // namespace curso
