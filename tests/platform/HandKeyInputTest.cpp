// SPDX-License-Identifier: MIT
#include "platform/qt/HandKeyInput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using platform::HandKeyInput;
using platform::VirtualClock;
using Modifiers = HandKeyInput::ModifierKeys;

struct HandKeyFixture : ::testing::Test {
    QWidget window;
    QLineEdit* field = new QLineEdit(&window);
    QLineEdit* next = new QLineEdit(&window);
    VirtualClock clock;
    std::vector<HandKeyInput::Move> presses, releases;

    HandKeyFixture() {
        clock.SetTicks(50000);
        window.show();
        QApplication::setActiveWindow(&window);
        field->setFocus();
    }
    HandKeyInput* Input(Modifiers modifiers) {
        auto* input =
            new HandKeyInput(field, clock, modifiers, platform::KeyRepeatFilter::Releases::AllReal);
        QObject::connect(input, &HandKeyInput::pressed,
                         [this](const HandKeyInput::Move& m) { presses.push_back(m); });
        QObject::connect(input, &HandKeyInput::released,
                         [this](const HandKeyInput::Move& m) { releases.push_back(m); });
        return input;
    }
    void Send(QEvent::Type type, int key, unsigned long timestamp) {
        QKeyEvent event(type, key, Qt::NoModifier);
        event.setTimestamp(timestamp);
        QApplication::sendEvent(field, &event);
    }
};

// A key adapter holds Left and Right Ctrl at once as its two paddles. Qt gives both one key
// code; the window system tells them apart by the key symbol (X11 and Wayland alike), or
// by the key code alone where it gives no symbol. Each is a key of its own: the second
// press is no repeat of the first, and each release is its own key's.
TEST_F(HandKeyFixture, LeftAndRightCtrlAreTwoKeys) {
    Input(Modifiers::Key);
    const struct {
        const char* what;
        quint32 leftSymbol, leftCode, rightSymbol, rightCode;
    } cases[] = {
        {"by key symbol", 0xffe3, 37, 0xffe4, 105},
        {"by key code", 0, 37, 0, 105},
    };
    using platform::KeySide;
    for (const auto& c : cases) {
        presses.clear();
        releases.clear();
        const auto send = [this](QEvent::Type type, quint32 symbol, quint32 code, ulong t) {
            QKeyEvent event(type, Qt::Key_Control, Qt::ControlModifier, code, symbol, 0);
            event.setTimestamp(t);
            QApplication::sendEvent(field, &event);
        };
        send(QEvent::KeyPress, c.leftSymbol, c.leftCode, 49900);
        send(QEvent::KeyPress, c.rightSymbol, c.rightCode, 49920);
        send(QEvent::KeyRelease, c.leftSymbol, c.leftCode, 49950);
        send(QEvent::KeyRelease, c.rightSymbol, c.rightCode, 49990);
        ASSERT_EQ(presses.size(), 2u) << c.what;
        ASSERT_EQ(releases.size(), 2u) << c.what;
        EXPECT_EQ(presses[0].side, KeySide::Left) << c.what;
        EXPECT_EQ(presses[1].side, KeySide::Right) << c.what;
        EXPECT_EQ(releases[0].side, KeySide::Left) << c.what;
        EXPECT_EQ(releases[1].side, KeySide::Right) << c.what;
        EXPECT_EQ(releases[0].ticks, 49950u) << c.what;
    }
    // A key of no pair, and a Ctrl the window system says nothing about, are of either side.
    EXPECT_EQ(platform::SideOf(Qt::Key_Z, 0x7a, 52), KeySide::Either);
    EXPECT_EQ(platform::SideOf(Qt::Key_Control, 0, 0), KeySide::Either);
    // A code is read as a side only for its own key: 37 is not a side of Z.
    EXPECT_EQ(platform::SideOf(Qt::Key_Z, 0, 37), KeySide::Either);
}

// A stamp the clock takes is the move's moment, in ticks and for the sound service alike;
// any other leaves the move unstamped, at the moment it was handled.
TEST_F(HandKeyFixture, AMoveIsAtItsStampWhereTheClockTakesItElseWhenHandled) {
    Input(Modifiers::Key);
    const struct {
        const char* what;
        unsigned long stamp;
        bool stamped;
    } cases[] = {
        {"30 ms ago", 49970, true},      {"just now", 50000, true},       {"10 s ago", 40000, true},
        {"over 10 s ago", 39999, false}, {"in the future", 50001, false}, {"no stamp", 0, false},
    };
    for (const auto& c : cases) {
        presses.clear();
        const auto before = std::chrono::steady_clock::now();
        Send(QEvent::KeyPress, Qt::Key_A, c.stamp);
        Send(QEvent::KeyRelease, Qt::Key_A, c.stamp);
        ASSERT_EQ(presses.size(), 1u) << c.what;
        const HandKeyInput::Move& m = presses[0];
        EXPECT_EQ(m.qtKey, Qt::Key_A);
        if (c.stamped) {
            EXPECT_EQ(m.ticks, static_cast<std::uint32_t>(c.stamp)) << c.what;
            ASSERT_TRUE(m.when) << c.what;
            EXPECT_EQ(m.when->at, VirtualClock::Moment(c.stamp)) << c.what;
            EXPECT_TRUE(m.when->stamped) << c.what;
            EXPECT_EQ(m.at, m.when->at) << c.what;
        } else {
            EXPECT_EQ(m.ticks, std::nullopt) << c.what;
            EXPECT_EQ(m.when, std::nullopt) << c.what;
            EXPECT_GE(m.at, before) << c.what;
            EXPECT_LE(m.at, std::chrono::steady_clock::now()) << c.what;
        }
    }
    EXPECT_EQ(releases.size(), std::size(cases));
}

// Where modifiers are let through, their presses key nothing; their releases still come,
// as every release does, for whoever holds a key to judge.
TEST_F(HandKeyFixture, ModifierPressesKeyOnlyWhereTheyAreKeys) {
    const int modifiers[] = {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt,    Qt::Key_AltGr,
                             Qt::Key_Meta,  Qt::Key_Super_L, Qt::Key_Super_R};
    for (const Modifiers policy : {Modifiers::Key, Modifiers::LetThrough}) {
        presses.clear();
        releases.clear();
        HandKeyInput* input = Input(policy);
        for (const int key : modifiers) {
            Send(QEvent::KeyPress, key, 49990);
            Send(QEvent::KeyRelease, key, 49995);
        }
        Send(QEvent::KeyPress, Qt::Key_Z, 49996);
        Send(QEvent::KeyRelease, Qt::Key_Z, 49999);
        const std::size_t keyed = policy == Modifiers::Key ? std::size(modifiers) + 1 : 1;
        EXPECT_EQ(presses.size(), keyed);
        EXPECT_EQ(presses.back().qtKey, Qt::Key_Z);
        EXPECT_EQ(releases.size(), std::size(modifiers) + 1);
        delete input;
    }
}

TEST_F(HandKeyFixture, ALossOfFocusIsToldAfterTheReleaseBeforeIt) {
    HandKeyInput* input = Input(Modifiers::Key);
    std::vector<std::string> order;
    QObject::connect(input, &HandKeyInput::released, [&] { order.push_back("released"); });
    QObject::connect(input, &HandKeyInput::focusLost, [&] { order.push_back("focus lost"); });
    Send(QEvent::KeyPress, Qt::Key_A, 49990);
    Send(QEvent::KeyRelease, Qt::Key_A, 49995);
    next->setFocus();
    EXPECT_EQ(order, (std::vector<std::string>{"released", "focus lost"}));
}

} // namespace
