// SPDX-License-Identifier: MIT
#include "platform/qt/RedoKey.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void InstallOnce() {
    static const bool installed =
        (platform::RedoWithCtrlY(*static_cast<QApplication*>(QCoreApplication::instance())), true);
    (void)installed;
}

// Typed, undone with Ctrl+Z, and redone with Ctrl+Y, in both kinds of editable field; a
// read-only field is left alone.
TEST(RedoKey, CtrlYRedoesWhatCtrlZUndid) {
    InstallOnce();
    QLineEdit line;
    QPlainTextEdit plain;
    for (QWidget* field : {static_cast<QWidget*>(&line), static_cast<QWidget*>(&plain)}) {
        field->show();
        field->activateWindow();
        field->setFocus();
        QTest::keyClicks(field, "sos");
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Y, Qt::ControlModifier);
    }
    EXPECT_EQ(line.text(), "sos");
    EXPECT_EQ(plain.toPlainText(), "sos");

    QLineEdit readOnly(QStringLiteral("abc"));
    readOnly.setReadOnly(true);
    QTest::keyClick(&readOnly, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(readOnly.text(), "abc");
}

} // namespace
