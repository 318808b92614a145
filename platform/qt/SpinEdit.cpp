// SPDX-License-Identifier: MIT
#include "platform/qt/SpinEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <algorithm>
#include <limits>

namespace platform {

// Keeps the line edit's text as the field's only state, apart from the two bounds: reading parses
// that text anew, and writing replaces it. Arrow steps and program values go through SetValue and
// so through Clamped, while typed keys are merely filtered by character. Typed text meets the
// bounds only when the focus leaves. Equal bounds, as at the start, mean no bounds.
TSpinEdit::TSpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
    connect(lineEdit(), &QLineEdit::textChanged, this, &TSpinEdit::textChanged);
    setText(QStringLiteral("0"));
}

void TSpinEdit::SetBounds(std::int32_t min, std::int32_t max) {
    min_ = min;
    max_ = max;
}

QString TSpinEdit::text() const {
    return lineEdit()->text();
}

void TSpinEdit::setText(const QString& text) {
    lineEdit()->setText(text);
}

std::int64_t TSpinEdit::Clamped(std::int64_t value) const {
    if (min_ != max_) {
        if (value < min_) return min_;
        if (value > max_) return max_;
    }
    return std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max());
}

std::int32_t TSpinEdit::Value() const {
    bool ok = false;
    // An overflowing number fails here like a malformed one, so 3000000000 reads as min_.
    const std::int32_t value = text().trimmed().toInt(&ok, 10);
    return ok ? value : min_;
}

void TSpinEdit::SetValue(std::int64_t value) {
    const QString t = QString::number(Clamped(value));
    // Setting an equal text again would move the cursor for nothing.
    if (t != text()) setText(t);
}

void TSpinEdit::stepBy(int steps) {
    // Widened before adding, so a step up from 2147483647 is clamped there rather than
    // overflowing.
    SetValue(std::int64_t{Value()} + steps);
}

// Every text is acceptable while typed: a half-typed number, a lone sign or an empty field
// reads as the lower bound, and the focus-out rule alone corrects the text.
QValidator::State TSpinEdit::validate(QString&, int&) const {
    return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const {
    return StepUpEnabled | StepDownEnabled;
}

void TSpinEdit::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    if (typed.size() == 1 && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const QChar c = typed.at(0);
        const QString decimal = QLocale().decimalPoint();
        // Control characters pass because Backspace, Enter and Delete carry them as their text.
        const bool allowed = c.isDigit() || c == u'+' || c == u'-' || decimal.contains(c) ||
                             c.unicode() < 32 || c.unicode() == 127;
        if (!allowed) {
            QApplication::beep();
            return;
        }
    }
    // Page Up and Page Down would step by ten; this field steps by one only.
    if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
        event->ignore();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void TSpinEdit::focusOutEvent(QFocusEvent* event) {
    if (min_ != max_) {
        const std::int32_t value = Value();
        // With bounds 1 to 10, "50" becomes "10"; "abc" reads as 1, which is within bounds, so it
        // stays.
        if (Clamped(value) != value) SetValue(value);
    }
    QAbstractSpinBox::focusOutEvent(event);
}

} // namespace platform
