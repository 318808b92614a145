// SPDX-License-Identifier: MIT
#include "platform/qt/SpinEdit.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using platform::TSpinEdit;

// Value() parses the text on each read and does not clamp it: with bounds of 20 to 20000, "5"
// reads 5 and "-3" reads -3. The lower bound comes back only for text that is no int32, such as
// "1,5" or 99999999999.
TEST(SpinEdit, ValueReadsTheTextOrTheLowerBound) {
    TSpinEdit e;
    e.SetBounds(20, 20000);
    const std::pair<const char*, std::int32_t> rows[] = {
        {"800", 800}, {"-3", -3}, {"5", 5},    {"", 20},
        {"-", 20},    {"+", 20},  {"1,5", 20}, {"99999999999", 20}};
    for (const auto& [text, value] : rows) {
        e.setText(QString::fromLatin1(text));
        EXPECT_EQ(e.Value(), value) << text;
    }
}

// Equal bounds switch the limits off, so one Down and two Ups lead from 0 to -1 and then to 1.
// Different bounds clamp both a key's step and SetValue, which turns 70000 into 20000.
TEST(SpinEdit, ArrowsAndKeysStepAndClampOnlyWithDifferentBounds) {
    TSpinEdit free;
    free.SetBounds(0, 0);
    free.SetValue(0);
    QTest::keyClick(&free, Qt::Key_Down);
    EXPECT_EQ(free.Value(), -1) << "equal bounds: no limits";
    QTest::keyClick(&free, Qt::Key_Up);
    QTest::keyClick(&free, Qt::Key_Up);
    EXPECT_EQ(free.Value(), 1);
    free.SetValue(-500);
    EXPECT_EQ(free.Value(), -500);

    TSpinEdit bounded;
    bounded.SetBounds(20, 20000);
    bounded.SetValue(20);
    QTest::keyClick(&bounded, Qt::Key_Down);
    EXPECT_EQ(bounded.Value(), 20);
    bounded.SetValue(70000);
    EXPECT_EQ(bounded.Value(), 20000);
}

TEST(SpinEdit, RefusesLettersAndReadsTypedValuesUntilFocusLeaves) {
    QWidget window;
    auto* e = new TSpinEdit(&window);
    e->SetBounds(20, 20000);
    window.show();
    e->setFocus();
    e->clear();
    QSignalSpy changes(e, &TSpinEdit::textChanged);
    QTest::keyClicks(e, "5x");
    EXPECT_EQ(e->text(), "5") << "the letter is refused";
    EXPECT_EQ(e->Value(), 5) << "read as typed";
    // sendEvent runs the handler before it returns, so the clamp from 5 to 20 can be checked on
    // the next line.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(e, &out);
    EXPECT_EQ(e->text(), "20");
    ASSERT_FALSE(changes.isEmpty());
    EXPECT_EQ(changes.last().at(0).toString(), "20") << "the correction is a change too";
}

} // namespace
