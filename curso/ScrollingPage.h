// SPDX-License-Identifier: MIT
#pragma once

#include <QScrollArea>

namespace curso {

// A tab's page that asks for its whole size, yet lets the window be shorter than that and
// then scrolls: under a style with tall controls (Adwaita's spin boxes) the course would not
// fit a laptop's 768-pixel screen otherwise. A control that takes the focus is scrolled
// into view.
class ScrollingPage : public QScrollArea {
public:
    explicit ScrollingPage(QWidget* page, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

} // namespace curso
