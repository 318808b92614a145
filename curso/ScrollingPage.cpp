// SPDX-License-Identifier: MIT
#include "curso/ScrollingPage.h"

#include <QApplication>
#include <QScrollBar>

#include <algorithm>

namespace curso {

namespace {
// As short as a page may get: a few rows of controls still show.
constexpr int ShortestHeight = 200;
} // namespace

ScrollingPage::ScrollingPage(QWidget* page, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(page);
    setFocusPolicy(Qt::NoFocus);
    // However the focus comes (Tab, a click, the program after Começar), what has it shows.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && widget() && widget()->isAncestorOf(now)) ensureWidgetVisible(now);
    });
}

QSize ScrollingPage::sizeHint() const {
    return widget()->sizeHint().expandedTo(widget()->minimumSizeHint());
}

QSize ScrollingPage::minimumSizeHint() const {
    // Never narrower than the page (it does not scroll sideways), with room for the bar.
    const QSize page = widget()->minimumSizeHint();
    return {page.width() + verticalScrollBar()->sizeHint().width(),
            std::min(page.height(), ShortestHeight)};
}

} // namespace curso
