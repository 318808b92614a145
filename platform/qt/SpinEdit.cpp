#include "platform/qt/SpinEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QToolButton>
#include <limits>

namespace platform {

namespace {
constexpr int ArrowWidth = 15;
}

TSpinEdit::TSpinEdit(QWidget* parent)
    : QLineEdit(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
    for (QToolButton* arrow : {up_, down_}) {
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setAutoRepeat(true);
        arrow->setCursor(Qt::ArrowCursor);
    }
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    connect(up_, &QToolButton::clicked, this, &TSpinEdit::StepUp);
    connect(down_, &QToolButton::clicked, this, &TSpinEdit::StepDown);
    setTextMargins(0, 0, ArrowWidth, 0);
    setText(QStringLiteral("0"));
}

void TSpinEdit::SetBounds(std::int32_t min, std::int32_t max) {
    min_ = min;
    max_ = max;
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
    const QString t = text().trimmed();
    std::int32_t value = t.toInt(&ok, 10);
    return ok ? value : min_;
}

void TSpinEdit::SetValue(std::int64_t value) {
    const QString t = QString::number(Clamped(value));
    if (t != text()) setText(t);
}

void TSpinEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up) {
        StepUp();
        return;
    }
    if (event->key() == Qt::Key_Down) {
        StepDown();
        return;
    }
    const QString typed = event->text();
    if (typed.size() == 1 && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const QChar c = typed.at(0);
        const QString decimal = QLocale().decimalPoint();
        const bool allowed = c.isDigit() || c == u'+' || c == u'-' || decimal.contains(c) ||
                             c.unicode() < 32 || c.unicode() == 127;
        if (!allowed) {
            QApplication::beep();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TSpinEdit::focusOutEvent(QFocusEvent* event) {
    if (min_ != max_) {
        const std::int32_t value = Value();
        if (Clamped(value) != value) SetValue(value);
    }
    QLineEdit::focusOutEvent(event);
}

void TSpinEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    const int half = height() / 2;
    up_->setGeometry(width() - ArrowWidth - 1, 1, ArrowWidth, half - 1);
    down_->setGeometry(width() - ArrowWidth - 1, half, ArrowWidth, height() - half - 1);
}

} // namespace platform
