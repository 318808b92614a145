// SPDX-License-Identifier: MIT
// A spin box whose size the program fixed can be too narrow for a style's spin buttons:
// styles that put a wide "−" and "+" side by side leave the number no room at all. Such a
// box keeps the style's frame and arrows, but its buttons stacked at the right edge, one
// above the other, and the rest of the box for the number.
#pragma once

#include <QRect>
#include <QStyle>
#include <optional>

class QPainter;
class QStyleOptionSpinBox;
class QWidget;

namespace platform {

struct StackedSpinLayout {
    QRect field;
    QRect up;
    QRect down;
};

// The stacked layout, when `base`'s own would leave the field narrower than the widest
// number the box holds; nothing when the style's own layout has room for it.
std::optional<StackedSpinLayout>
StackedSpinButtons(const QStyle& base, const QStyleOptionSpinBox& option, const QWidget* widget);
// Draws the box in that layout: `base`'s frame and field, then its arrows on the buttons.
void DrawStackedSpinBox(const QStyle& base, const QStyleOptionSpinBox& option,
                        const StackedSpinLayout& layout, QPainter* painter, const QWidget* widget);
// Whether `widget` is the text field of a spin box in that layout: its text keeps only a
// pixel of margin, the style's own padding having gone to the number.
bool IsStackedSpinField(const QStyle& base, const QWidget* widget);
// Which part of the box is at `point`, in that layout.
QStyle::SubControl StackedSpinPartAt(const StackedSpinLayout& layout, const QPoint& point);

} // namespace platform
