// SPDX-License-Identifier: MIT
#include "platform/qt/KeyRepeatFilter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::KeyRepeatFilter;
using Releases = KeyRepeatFilter::Releases;

// Key events made by hand go straight to a line edit, and the filter's signals are noted in
// `keyed` in the order they arrive, so one comparison checks both order and moments. Each TEST_P
// runs once per `Releases` value; the expected notes are the same for both, though under
// `MayBeRepeats` a release may be held back for a turn of the event loop. Tests therefore call
// `processEvents` before reading a release, except where something else must bring it out.
struct KeyRepeatFixture : ::testing::TestWithParam<Releases> {
    QWidget window;
    QLineEdit* field = new QLineEdit(&window);
    QLineEdit* next = new QLineEdit(&window);
    KeyRepeatFilter* filter = new KeyRepeatFilter(field, GetParam());
    std::vector<std::string> keyed; // "+1000" a press at 1000 ms, "-1100" a release

    KeyRepeatFixture() {
        window.show();
        QApplication::setActiveWindow(&window);
        field->setFocus();
        // The key code is dropped, so a signal for any key at all leaves a note; the Tab test
        // relies on this.
        QObject::connect(filter, &KeyRepeatFilter::pressed, [this](int, unsigned long t) {
            keyed.push_back("+" + std::to_string(t));
        });
        QObject::connect(filter, &KeyRepeatFilter::released, [this](int, unsigned long t) {
            keyed.push_back("-" + std::to_string(t));
        });
    }
    // `sendEvent` delivers before it returns and runs no event loop, so successive calls act as a
    // backlog handled in one go.
    void Send(QEvent::Type type, unsigned long timestamp, bool autoRepeat = false) {
        QKeyEvent event(type, Qt::Key_A, Qt::NoModifier, "a", autoRepeat);
        event.setTimestamp(timestamp);
        QApplication::sendEvent(field, &event);
    }
    using Keyed = std::vector<std::string>;
};

// The window thread may handle every event of three quick holds only after the user has
// finished them: each hold is still keyed once, with its own moments, in order.
TEST_P(KeyRepeatFixture, HoldsHandledLateAreEachKeyedOnceInOrder) {
    // The shortest gap is 40 ms, from the release at 1210 to the press at 1250. Only the stamps
    // tell these presses from the repeat pairs of the next test, where release and press share one
    // stamp.
    for (unsigned long t : {1000, 1150, 1250})
        Send(QEvent::KeyPress, t), Send(QEvent::KeyRelease, t + 60);
    QApplication::processEvents();
    EXPECT_EQ(keyed, (Keyed{"+1000", "-1060", "+1150", "-1210", "+1250", "-1310"}));
}

TEST_P(KeyRepeatFixture, RepeatsOfAHeldKeyAreOneHold) {
    Send(QEvent::KeyPress, 1000);
    // Ten rounds, at 1500, 1540 and so on to 1860.
    for (unsigned long t = 1500; t < 1900; t += 40) {
        if (GetParam() == Releases::AllReal) {
            Send(QEvent::KeyPress, t); // detectable auto-repeat: presses alone
        } else {
            Send(QEvent::KeyRelease, t); // X11's pairs, not marked as repeats
            Send(QEvent::KeyPress, t);
        }
        Send(QEvent::KeyPress, t + 1, true); // and those Qt marks
        Send(QEvent::KeyRelease, t + 1, true);
    }
    // A release wrongly kept from the last pair would come out here and show up in `keyed`.
    QApplication::processEvents();
    EXPECT_EQ(keyed, (Keyed{"+1000"})) << "still held";
    Send(QEvent::KeyRelease, 2000);
    QApplication::processEvents(); // a release that may be half a pair waits one turn
    EXPECT_EQ(keyed, (Keyed{"+1000", "-2000"}));
    EXPECT_TRUE(field->text().isEmpty()) << "the field never shows the key";
}

TEST_P(KeyRepeatFixture, ALossOfFocusPassesAWaitingReleaseOnAndThenSaysSo) {
    QSignalSpy lost{filter, &KeyRepeatFilter::focusLost};
    Send(QEvent::KeyPress, 1000);
    Send(QEvent::KeyRelease, 1100);
    // No `processEvents` follows: the loss of focus itself must bring out the waiting release.
    next->setFocus();
    EXPECT_EQ(keyed, (Keyed{"+1000", "-1100"}));
    EXPECT_EQ(lost.count(), 1);
}

TEST_P(KeyRepeatFixture, TabStillMovesTheFocus) {
    // Focus goes to `next` because Qt's default tab order is the order of creation.
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next);
    EXPECT_TRUE(keyed.empty());
}

INSTANTIATE_TEST_SUITE_P(KeyRepeatFilter, KeyRepeatFixture,
                         ::testing::Values(Releases::AllReal, Releases::MayBeRepeats),
                         [](const auto& p) {
                             return p.param == Releases::AllReal ? "RealReleases" : "RepeatPairs";
                         });

// Not parameterised, since under `MayBeRepeats` the release may wait a turn.
TEST(KeyRepeatFilterRealReleases, ARealReleaseIsPassedOnAtOnce) {
    QWidget window;
    auto* field = new QLineEdit(&window);
    auto* filter = new KeyRepeatFilter(field, Releases::AllReal);
    QSignalSpy releases{filter, &KeyRepeatFilter::released};
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(field, &press);
    QApplication::sendEvent(field, &release);
    EXPECT_EQ(releases.count(), 1) << "no turn of the event loop needed";
}

} // namespace
