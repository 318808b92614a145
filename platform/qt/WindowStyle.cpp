// SPDX-License-Identifier: MIT
#include "platform/qt/WindowStyle.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleOption>
#include <QWidget>

namespace platform {
namespace {

class FocusVisibleStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        QProxyStyle::drawPrimitive(element, AsIfByKeyboard(option), painter, widget);
    }
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        QProxyStyle::drawComplexControl(control, AsIfByKeyboard(option), painter, widget);
    }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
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
    if (!dynamic_cast<FocusVisibleStyle*>(QApplication::style()))
        QApplication::setStyle(new FocusVisibleStyle);
}

void CentreOnScreen(QWidget& window) {
    if (QScreen* screen = window.screen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
}

} // namespace platform
