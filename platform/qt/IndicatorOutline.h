// SPDX-License-Identifier: MIT
// Radio buttons and check boxes whose outline a style draws too faint to see: some dark
// themes draw an unselected circle a shade away from the window (#232323 on #313131). The
// style's own drawing is measured once per look, and where less of its outline than a
// ring's worth reaches 3:1 against the window, a ring that does is drawn around it.
#pragma once

#include <QStyle>

class QPainter;
class QStyleOption;
class QWidget;

namespace platform {

// The contrast a control's boundary needs against what is around it to be seen.
constexpr double VisibleOutlineContrast = 3.0;

// Draws `element` (a radio button's or a check box's indicator) as `base` does, with that
// ring where it is needed.
void DrawIndicatorWithVisibleOutline(const QStyle& base, QStyle::PrimitiveElement element,
                                     const QStyleOption& option, QPainter* painter,
                                     const QWidget* widget);

} // namespace platform
