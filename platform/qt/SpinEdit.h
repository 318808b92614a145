// SPDX-License-Identifier: MIT
// A single-line field holding a signed 32-bit whole number as decimal text, with an up and
// a down arrow (and the Up and Down keys) stepping it by 1.
//
// Reading the value gives the number the text spells, or the lower bound when the text is
// not a whole number. Bounds act only when they differ: then values set by the arrows or
// by the program, and the value held when the field loses the focus, are clamped; a value
// being typed is read as typed. Typed characters other than digits, signs, the decimal
// separator and control characters are refused with a beep.
//
// It is built on Qt's abstract spin box so that assistive technology presents it as a spin
// box with a value, but it keeps its own text rules: the text is never reformatted while
// typed, and a text that is not a number stays as it is.
#pragma once

#include <QAbstractSpinBox>
#include <cstdint>

namespace platform {

class TSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
    // Read by the accessibility layer as the spin box's current value.
    Q_PROPERTY(int value READ Value)
    Q_PROPERTY(int minimum READ MinValue)
    Q_PROPERTY(int maximum READ MaxValue)
public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    std::int32_t Value() const;
    void SetValue(std::int64_t value);
    std::int32_t MinValue() const { return min_; }
    std::int32_t MaxValue() const { return max_; }
    void SetBounds(std::int32_t min, std::int32_t max);

    QString text() const;
    void setText(const QString& text);

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;

signals:
    void textChanged(const QString& text);

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::int64_t Clamped(std::int64_t value) const;

    std::int32_t min_ = 0;
    std::int32_t max_ = 0;
};

} // namespace platform
