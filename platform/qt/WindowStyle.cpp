// SPDX-License-Identifier: MIT
#include "platform/qt/WindowStyle.h"

#include "platform/qt/IndicatorOutline.h"
#include "platform/qt/StackedSpinButtons.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>
#include <algorithm>

namespace platform {
namespace {

// A caption's width as drawn: a mnemonic's "&" takes no room.
int CaptionWidth(const QFontMetrics& metrics, QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return metrics.horizontalAdvance(text);
}

// The user's style, with what every window of ours needs of it whatever the style:
// the focus always shown, spin boxes whose numbers are not covered by their buttons,
// captions beside a radio button or check box not cut, and their outlines visible.
class FocusVisibleStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    // Some styles give a spin box's text side margins of their own (eight pixels each in
    // Adwaita): in a stacked box they would cut the number its buttons made room for.
    void polish(QWidget* widget) override {
        QProxyStyle::polish(widget);
        QWidget* field = widget;
        if (auto* box = qobject_cast<QAbstractSpinBox*>(widget))
            field = box->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
        auto* edit = qobject_cast<QLineEdit*>(field);
        if (edit && IsStackedSpinField(*baseStyle(), edit)) {
            const QMargins margins = edit->textMargins();
            edit->setTextMargins(0, margins.top(), 0, margins.bottom());
        }
    }
    using QProxyStyle::polish;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if ((element == PE_IndicatorRadioButton || element == PE_IndicatorCheckBox) && option)
            DrawIndicatorWithVisibleOutline(*baseStyle(), element, *AsIfByKeyboard(option), painter,
                                            widget);
        else
            QProxyStyle::drawPrimitive(element, AsIfByKeyboard(option), painter, widget);
    }
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        if (const auto stacked = Stacked(control, option, widget))
            DrawStackedSpinBox(*baseStyle(), *AsIfByKeyboard(SpinOption(option)), *stacked, painter,
                               widget);
        else
            QProxyStyle::drawComplexControl(control, AsIfByKeyboard(option), painter, widget);
    }
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override {
        if (const auto stacked = Stacked(control, option, widget)) {
            switch (part) {
            case SC_SpinBoxUp:
                return stacked->up;
            case SC_SpinBoxDown:
                return stacked->down;
            case SC_SpinBoxEditField:
                return stacked->field;
            default:
                return option->rect;
            }
        }
        return QProxyStyle::subControlRect(control, option, part, widget);
    }
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     const QPoint& point, const QWidget* widget) const override {
        if (const auto stacked = Stacked(control, option, widget))
            return StackedSpinPartAt(*stacked, point);
        return QProxyStyle::hitTestComplexControl(control, option, point, widget);
    }
    // A style's wider indicator or gap can leave a radio button or check box whose width
    // the program fixed too narrow for its caption: the gap after the indicator gives
    // way first, down to a few pixels.
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget) const override {
        if (element == SE_LineEditContents && IsStackedSpinField(*baseStyle(), widget))
            return option->rect.adjusted(1, 0, -1, 0);
        QRect rect = QProxyStyle::subElementRect(element, option, widget);
        const bool radio = element == SE_RadioButtonContents;
        if (!radio && element != SE_CheckBoxContents) return rect;
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (!button || button->text.isEmpty()) return rect;
        const int needed = CaptionWidth(button->fontMetrics, button->text) + 2;
        if (rect.width() >= needed) return rect;
        const QRect indicator = QProxyStyle::subElementRect(
            radio ? SE_RadioButtonIndicator : SE_CheckBoxIndicator, option, widget);
        rect.setLeft(std::max(indicator.right() + 4, rect.right() + 1 - needed));
        return rect;
    }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (DrawnWithCaptionRoom(element, AsIfByKeyboard(option), painter, widget)) return;
        QProxyStyle::drawControl(element, AsIfByKeyboard(option), painter, widget);
        // A push button with the focus gets a ring inside its edge in the highlight
        // colour: the only mark that tells the focused default button from the others.
        // A text area's frame (the copy, a result) marks the focus as a line edit's does:
        // two pixels of the highlight colour all round.
        if (element == CE_ShapedFrame && (option->state & State_HasFocus) &&
            qobject_cast<const QAbstractScrollArea*>(widget)) {
            painter->save();
            painter->setPen(QPen(option->palette.color(QPalette::Highlight), 1));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
            painter->drawRect(option->rect.adjusted(1, 1, -2, -2));
            painter->restore();
        }
        if (element == CE_PushButton && (option->state & State_HasFocus)) {
            painter->save();
            painter->setPen(QPen(option->palette.color(QPalette::Highlight), 1));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(option->rect.adjusted(3, 3, -4, -4));
            painter->restore();
        }
    }

private:
    // A radio button or check box whose caption needs the room the gap gives up is drawn
    // here, as styles draw one, but with that caption's place: styles ask themselves, not
    // this proxy, where the caption goes.
    bool DrawnWithCaptionRoom(ControlElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const {
        const bool radio = element == CE_RadioButton;
        if (!radio && element != CE_CheckBox) return false;
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (!button) return false;
        const SubElement contents = radio ? SE_RadioButtonContents : SE_CheckBoxContents;
        const QRect caption = subElementRect(contents, option, widget);
        if (caption == QProxyStyle::subElementRect(contents, option, widget)) return false;
        QStyleOptionButton part = *button;
        part.rect = QProxyStyle::subElementRect(
            radio ? SE_RadioButtonIndicator : SE_CheckBoxIndicator, option, widget);
        drawPrimitive(radio ? PE_IndicatorRadioButton : PE_IndicatorCheckBox, &part, painter,
                      widget);
        part.rect = caption;
        QProxyStyle::drawControl(radio ? CE_RadioButtonLabel : CE_CheckBoxLabel, &part, painter,
                                 widget);
        if (option->state & State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(*option);
            focus.rect = QProxyStyle::subElementRect(
                radio ? SE_RadioButtonFocusRect : SE_CheckBoxFocusRect, option, widget);
            drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
        }
        return true;
    }
    static const QStyleOptionSpinBox* SpinOption(const QStyleOptionComplex* option) {
        return qstyleoption_cast<const QStyleOptionSpinBox*>(option);
    }
    std::optional<StackedSpinLayout> Stacked(ComplexControl control,
                                             const QStyleOptionComplex* option,
                                             const QWidget* widget) const {
        if (control != CC_SpinBox || !SpinOption(option)) return std::nullopt;
        return StackedSpinButtons(*baseStyle(), *SpinOption(option), widget);
    }

    // The widget built this option for this one drawing: marking its focus as the
    // keyboard's makes the style draw it however the focus came.
    template <class Option> static const Option* AsIfByKeyboard(const Option* option) {
        if (option && (option->state & State_HasFocus))
            const_cast<Option*>(option)->state |= State_KeyboardFocusChange;
        return option;
    }
};

} // namespace

QFont WindowFont() {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans")});
    font.setPixelSize(11);
    return font;
}

QFont FieldFont(int pixelSize) {
    QFont font;
    font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                      QStringLiteral("DejaVu Sans Mono")});
    font.setPixelSize(pixelSize);
    font.setBold(true);
    return font;
}

void StyleFixedWindow(QWidget& window, int width, int height) {
    window.setFont(WindowFont());
    window.setFixedSize(width, height);
    window.setBackgroundRole(QPalette::Button);
    window.setAutoFillBackground(true);
    ShowFocusAlways();
}

void ShowFocusAlways() {
    // Over a style of the same name as the program's, which the user chose (-style,
    // QT_STYLE_OVERRIDE) or the desktop did.
    QStyle* current = QApplication::style();
    if (!dynamic_cast<FocusVisibleStyle*>(current))
        QApplication::setStyle(new FocusVisibleStyle(QStyleFactory::create(current->name())));
}

void CentreOnScreen(QWidget& window) {
    if (QScreen* screen = window.screen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
}

} // namespace platform
