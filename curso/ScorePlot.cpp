// SPDX-License-Identifier: MIT
#include "curso/ScorePlot.h"

#include "curso/Koch.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace curso {

namespace {

// The newest rounds that fit: a point needs a few pixels to be told from its neighbours.
constexpr int LeastPixelsPerRound = 6;

// Rounded to a whole number in the user's locale: 0.896 reads "90 %".
QString Percent(double fraction) {
    return QLocale().toString(100 * fraction, 'f', 0) + QStringLiteral(" %");
}

} // namespace

ScorePlot::ScorePlot(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Gráfico das notas"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::TabFocus); // a screen reader's user reaches the summary too
}

QSize ScorePlot::sizeHint() const {
    return {fontMetrics().averageCharWidth() * 60, fontMetrics().height() * 12};
}

QSize ScorePlot::minimumSizeHint() const {
    return {fontMetrics().averageCharWidth() * 30, fontMetrics().height() * 7};
}

// `total` may exceed the rounds given, when only the latest are passed, but is never kept below
// their number. The summary is built from the members because `rounds` has been moved from by
// then.
void ScorePlot::SetRounds(std::vector<Round> rounds, std::size_t total) {
    rounds_ = std::move(rounds);
    total_ = std::max(total, rounds_.size());
    setAccessibleDescription(PlotSummary(rounds_, total_));
    update();
}

void ScorePlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    painter.fillRect(rect(), colours.base());
    const QFontMetrics metrics = fontMetrics();
    // The left margin is as wide as the widest scale label, so it follows the font.
    const int left = metrics.horizontalAdvance(QStringLiteral("100 %")) + 8;
    const int top = metrics.height() / 2 + 2;
    const QRect area(left, top, width() - left - 8, height() - top - metrics.height() - 6);
    // In a widget too small for a plot only the background is painted, which also keeps the widths
    // used below positive.
    if (area.width() < 10 || area.height() < 10) return;
    // Pixels grow downwards, so the fraction is taken off the bottom: with the bottom at 210 and a
    // height of 200, a score of 0.5 lands at 110.
    const auto yOf = [&](double fraction) { return area.bottom() - fraction * area.height(); };

    // The scale: 0, 50 and 100 %, and the pass mark drawn apart.
    painter.setPen(colours.color(QPalette::Text));
    for (const double mark : {0.0, 0.5, 1.0}) {
        const double y = yOf(mark);
        // Each label is centred on its line; the pen goes back to the text colour after the line,
        // ready for the next label.
        painter.drawText(QRectF(0, y - metrics.height() / 2.0, left - 6, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, Percent(mark));
        painter.setPen(QPen(colours.color(QPalette::Mid), 1));
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        painter.setPen(colours.color(QPalette::Text));
    }
    painter.drawRect(area);
    QPen passLine(colours.color(QPalette::Text), 1.5, Qt::DashLine);
    painter.setPen(passLine);
    painter.drawLine(QPointF(area.left(), yOf(PassingScore)),
                     QPointF(area.right(), yOf(PassingScore)));
    painter.drawText(QRectF(area.left() + 4, yOf(PassingScore) - metrics.height(), area.width(),
                            metrics.height()),
                     Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("90 %: passa de lição"));

    // The scale and pass mark are already drawn, so an empty history still shows them behind this
    // message.
    if (rounds_.empty()) {
        painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap,
                         QStringLiteral("Nenhuma rodada corrigida ainda."));
        return;
    }
    // An area 600 pixels wide fits 100 rounds, so of 250 the plot starts at index 150. Older
    // rounds are left out, not squeezed in.
    const std::size_t fit = std::max<std::size_t>(2, area.width() / LeastPixelsPerRound);
    const std::size_t first = rounds_.size() > fit ? rounds_.size() - fit : 0;
    const std::size_t shown = rounds_.size() - first;
    const auto xOf = [&](std::size_t i) {
        // A single round sits in the middle, as the spacing formula would divide by zero.
        // Otherwise the points spread evenly, 4 pixels in from each side: with left 50, width 208
        // and five rounds, the third is at 54 + 200 × 2 / 4 = 154.
        return shown == 1 ? area.center().x()
                          : area.left() + 4 +
                                (area.width() - 8) * static_cast<double>(i - first) /
                                    static_cast<double>(shown - 1);
    };

    // Where the lesson changed: a thin line and the new lesson's number, each number kept
    // inside the plot and clear of the one before it.
    painter.setPen(QPen(colours.color(QPalette::Mid), 1, Qt::DotLine));
    double labelsEnd = area.left() - 1.0;
    // The first round shown is marked too, so the starting lesson can be read; testing `i ==
    // first` before the comparison also keeps `i - 1` from being read at index 0.
    for (std::size_t i = first; i < rounds_.size(); ++i)
        if (i == first || rounds_[i].lesson != rounds_[i - 1].lesson) {
            const double x = xOf(i);
            painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
            const QString label = QStringLiteral("L%1").arg(rounds_[i].lesson);
            const double width = metrics.horizontalAdvance(label);
            const double at = std::min(x + 2, area.right() - width);
            // Only the number is dropped when it would crowd the last one drawn; the line above it
            // stays. After a label ending at 72, the next must start beyond 74.
            if (at <= labelsEnd + 2) continue;
            labelsEnd = at + width;
            // Saving and restoring brings back the dotted pen for the next lesson's line.
            painter.save();
            painter.setPen(colours.color(QPalette::Text));
            painter.drawText(QPointF(at, area.bottom() + metrics.ascent() + 2), label);
            painter.restore();
        }

    const QColor line = colours.color(QPalette::Highlight);
    QPainterPath path;
    for (std::size_t i = first; i < rounds_.size(); ++i) {
        const QPointF point(xOf(i), yOf(rounds_[i].Score()));
        i == first ? path.moveTo(point) : path.lineTo(point);
    }
    painter.setPen(QPen(line, 2));
    // Drawn while the painter still has no brush, since with one the path would be filled as a
    // shape; the loop below sets brushes only afterwards.
    painter.drawPath(path);
    for (std::size_t i = first; i < rounds_.size(); ++i) {
        const bool passed = rounds_[i].Score() >= PassingScore;
        // A passed round is a filled dot, any other a hollow one, whose background fill hides the
        // line running beneath it.
        painter.setBrush(passed ? line : colours.color(QPalette::Base));
        painter.drawEllipse(QPointF(xOf(i), yOf(rounds_[i].Score())), 3.5, 3.5);
    }
}

QString PlotSummary(const std::vector<Round>& rounds, std::size_t total) {
    if (rounds.empty()) return QStringLiteral("Nenhuma rodada corrigida ainda.");
    const std::size_t recent = std::min<std::size_t>(10, rounds.size());
    double sum = 0;
    for (std::size_t i = rounds.size() - recent; i < rounds.size(); ++i)
        sum += rounds[i].Score();
    // Each `arg` fills the lowest-numbered marker left, so the calls must keep the order of the
    // numbers in the text.
    return QStringLiteral("%1 rodadas. Última: %2 na lição %3. Média das últimas %4: %5.")
        .arg(std::max(total, rounds.size()))
        .arg(Percent(rounds.back().Score()))
        .arg(rounds.back().lesson)
        .arg(recent)
        .arg(Percent(sum / static_cast<double>(recent)));
}

} // namespace curso
