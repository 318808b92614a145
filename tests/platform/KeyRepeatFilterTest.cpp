// SPDX-License-Identifier: MIT
#include "platform/qt/KeyRepeatFilter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using platform::KeyRepeatFilter;

struct KeyRepeatFixture : ::testing::Test {
    QWidget window;
    QLineEdit* field = new QLineEdit(&window);
    QLineEdit* next = new QLineEdit(&window);
    KeyRepeatFilter* filter = new KeyRepeatFilter(field);
    QSignalSpy presses{filter, &KeyRepeatFilter::pressed};
    QSignalSpy releases{filter, &KeyRepeatFilter::released};

    KeyRepeatFixture() {
        window.show();
        QApplication::setActiveWindow(&window);
        field->setFocus();
    }
    void Send(QEvent::Type type, unsigned long timestamp, bool autoRepeat = false) {
        QKeyEvent event(type, Qt::Key_A, Qt::NoModifier, "a", autoRepeat);
        event.setTimestamp(timestamp);
        QApplication::sendEvent(field, &event);
    }
};

TEST_F(KeyRepeatFixture, AHeldKeysUnmarkedReleasePressPairsAreOneHold) {
    Send(QEvent::KeyPress, 1000);
    for (unsigned long t = 1500; t < 1900; t += 40) { // X11's repeats, not marked as such
        Send(QEvent::KeyRelease, t);
        Send(QEvent::KeyPress, t);
    }
    QApplication::processEvents();
    EXPECT_EQ(presses.count(), 1);
    EXPECT_EQ(releases.count(), 0) << "still held";
    Send(QEvent::KeyRelease, 2000);
    QApplication::processEvents(); // a release waits one turn for a twin press
    EXPECT_EQ(releases.count(), 1);
    EXPECT_EQ(releases.first().at(0).toInt(), int(Qt::Key_A));
    EXPECT_TRUE(field->text().isEmpty()) << "the field never shows the key";
}

TEST_F(KeyRepeatFixture, MarkedRepeatsAreDroppedAndANewPressEndsAWaitingRelease) {
    Send(QEvent::KeyPress, 1000);
    Send(QEvent::KeyPress, 1100, true);
    Send(QEvent::KeyRelease, 1100, true);
    EXPECT_EQ(presses.count(), 1);
    Send(QEvent::KeyRelease, 1200);
    Send(QEvent::KeyPress, 1300); // another press before the event loop turned
    EXPECT_EQ(releases.count(), 1) << "the waiting release is real: it comes first";
    EXPECT_EQ(presses.count(), 2);
}

TEST_F(KeyRepeatFixture, TabStillMovesTheFocus) {
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next);
    EXPECT_EQ(presses.count(), 0);
}

} // namespace
