// SPDX-License-Identifier: MIT
#include "platform/qt/StackedSpinButtons.h"

#include "platform/qt/SpinEdit.h"

#include <QAbstractSpinBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>
#include <QStyleOption>
#include <algorithm>

namespace platform {
namespace {

// The texts the box may show at its bounds; a box with no bounds, five digits.
QStringList BoundTexts(const QAbstractSpinBox& box) {
    const QLocale locale = box.locale();
    if (const auto* spin = qobject_cast<const QSpinBox*>(&box))
        return {spin->prefix() + locale.toString(spin->minimum()) + spin->suffix(),
                spin->prefix() + locale.toString(spin->maximum()) + spin->suffix(),
                spin->specialValueText()};
    if (const auto* spin = qobject_cast<const QDoubleSpinBox*>(&box))
        return {spin->prefix() + locale.toString(spin->minimum(), 'f', spin->decimals()) +
                    spin->suffix(),
                spin->prefix() + locale.toString(spin->maximum(), 'f', spin->decimals()) +
                    spin->suffix(),
                spin->specialValueText()};
    // Equal bounds mean none here, hence the stand-by width of five digits. The numbers are
    // formatted without the locale, as SetValue writes them.
    if (const auto* edit = qobject_cast<const TSpinEdit*>(&box)) {
        if (edit->MinValue() != edit->MaxValue())
            return {QString::number(edit->MinValue()), QString::number(edit->MaxValue())};
        return {QStringLiteral("00000")};
    }
    return {box.text()};
}

// Measures in the box's own font, so a change of font can change which layout is chosen. An empty
// text adds no width.
int WidestNumber(const QAbstractSpinBox& box) {
    const QFontMetrics metrics = box.fontMetrics();
    int widest = 0;
    for (const QString& text : BoundTexts(box))
        widest = std::max(widest, metrics.horizontalAdvance(text));
    return widest + 2; // the text cursor after the last digit
}

} // namespace

// Weighs the room the base style gives the field against the widest text, and places the buttons
// from the right edge inwards, leaving the rest to the field. Drawing, hit testing and the text
// margins each depend on this result, so it must follow from the option and widget alone.
std::optional<StackedSpinLayout>
StackedSpinButtons(const QStyle& base, const QStyleOptionSpinBox& option, const QWidget* widget) {
    const auto* box = qobject_cast<const QAbstractSpinBox*>(widget);
    if (!box || option.buttonSymbols == QAbstractSpinBox::NoButtons) return std::nullopt;
    // Asked of the base style: the proxy's own subControlRect calls this function and would
    // recurse.
    const QRect own =
        base.subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, widget);
    const int needed = WidestNumber(*box);
    if (own.width() >= needed) return std::nullopt;

    const QRect& r = option.rect;
    // The style's frame, within reason: a frame of two or three pixels keeps its look.
    const int frame =
        std::clamp(base.pixelMetric(QStyle::PM_SpinBoxFrameWidth, &option, widget), 1, 3);
    // Three quarters of the height within limits: 20 pixels high gives 15 wide, 30 gives 18 rather
    // than 22.
    const int buttonWidth = std::clamp(r.height() * 3 / 4, 12, 18);
    const int inner = r.height() - 2 * frame;
    StackedSpinLayout layout;
    // QRect's right() is the last pixel inside, hence the + 1. A box of 60 by 21 at the origin
    // with a frame of 2 gets buttons 15 wide at x 43 to 57; of the inner 17 rows, up takes 2 to 9
    // and down 10 to 18, the odd row going to down.
    layout.up = QRect(r.right() - frame - buttonWidth + 1, r.top() + frame, buttonWidth, inner / 2);
    layout.down =
        QRect(layout.up.left(), layout.up.bottom() + 1, buttonWidth, inner - layout.up.height());
    // The style's padding before the number, unless that alone would leave it no room.
    const int padding = std::clamp(own.left() - r.left(), frame + 1, 8);
    int left = r.left() + padding;
    const int right = layout.up.left() - 1;
    // Padding gives way only as far as one pixel inside the frame. In that box the field ends at
    // 42; with a padding of 8 it is 35 wide, so a need of 38 moves its left edge to 5.
    if (right - left + 1 < needed) left = std::max(r.left() + frame + 1, right + 1 - needed);
    layout.field = QRect(QPoint(left, r.top() + frame), QPoint(right, r.bottom() - frame));
    return layout;
}

void DrawStackedSpinBox(const QStyle& base, const QStyleOptionSpinBox& option,
                        const StackedSpinLayout& layout, QPainter* painter, const QWidget* widget) {
    QStyleOptionSpinBox frameOnly = option;
    // Without these two bits the base style leaves out its own buttons, which would cover the
    // number.
    frameOnly.subControls &= ~(QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown);
    base.drawComplexControl(QStyle::CC_SpinBox, &frameOnly, painter, widget);

    painter->save();
    QColor line = option.palette.color(QPalette::WindowText);
    // A faint shade of the text colour, so that the lines suit light and dark palettes alike.
    line.setAlphaF(0.25f);
    painter->setPen(line);
    painter->drawLine(layout.up.topLeft(), layout.down.bottomLeft());
    painter->drawLine(layout.down.topLeft(), layout.down.topRight());
    painter->restore();

    const struct {
        QStyle::SubControl part;
        QRect rect;
        QStyle::PrimitiveElement arrow;
        QAbstractSpinBox::StepEnabledFlag enabled;
    } buttons[] = {
        {QStyle::SC_SpinBoxUp, layout.up, QStyle::PE_IndicatorArrowUp,
         QAbstractSpinBox::StepUpEnabled},
        {QStyle::SC_SpinBoxDown, layout.down, QStyle::PE_IndicatorArrowDown,
         QAbstractSpinBox::StepDownEnabled},
    };
    for (const auto& button : buttons) {
        // Both are needed: the state says that something is pressed, the active part says which
        // button.
        const bool pressed =
            (option.activeSubControls & button.part) && (option.state & QStyle::State_Sunken);
        if (pressed) {
            QColor shade = option.palette.color(QPalette::WindowText);
            shade.setAlphaF(0.15f);
            // Starts one pixel in, to keep the dividing line at the left unshaded.
            painter->fillRect(button.rect.adjusted(1, 0, 0, 0), shade);
        }
        QStyleOption arrow;
        arrow.state = option.state;
        arrow.direction = option.direction;
        arrow.palette = option.palette;
        arrow.fontMetrics = option.fontMetrics;
        arrow.styleObject = option.styleObject;
        arrow.rect = button.rect.adjusted(3, 1, -2, -1);
        // A style may take the greyed look from the state or from the palette, so both are set.
        if (!(option.stepEnabled & button.enabled)) {
            arrow.state &= ~QStyle::State_Enabled;
            arrow.palette.setCurrentColorGroup(QPalette::Disabled);
        }
        base.drawPrimitive(button.arrow, &arrow, painter, widget);
    }
}

// Works from the line edit alone, outside any drawing, so it rebuilds the parent box's option.
// What affects the layout must be filled in here as the box itself would, or the margins would
// disagree with the drawn buttons. A null widget gives false.
bool IsStackedSpinField(const QStyle& base, const QWidget* widget) {
    const auto* box =
        widget ? qobject_cast<const QAbstractSpinBox*>(widget->parentWidget()) : nullptr;
    if (!box || !qobject_cast<const QLineEdit*>(widget)) return false;
    QStyleOptionSpinBox option;
    option.initFrom(box);
    option.rect = box->rect();
    option.subControls = QStyle::SC_All;
    option.buttonSymbols = box->buttonSymbols();
    option.frame = box->hasFrame();
    return StackedSpinButtons(base, option, box).has_value();
}

// The three rectangles do not overlap, so the order of the tests is free; a point in none of them
// counts as frame.
QStyle::SubControl StackedSpinPartAt(const StackedSpinLayout& layout, const QPoint& point) {
    if (layout.up.contains(point)) return QStyle::SC_SpinBoxUp;
    if (layout.down.contains(point)) return QStyle::SC_SpinBoxDown;
    if (layout.field.contains(point)) return QStyle::SC_SpinBoxEditField;
    return QStyle::SC_SpinBoxFrame;
}

} // namespace platform
