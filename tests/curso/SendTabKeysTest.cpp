// SPDX-License-Identifier: MIT
#include "curso/KeyChoiceButton.h"
#include "curso/SendTab.h"
#include "curso/SendingKeys.h"
#include "morse/Morse.h"
#include "support/RecordingSound.h"
#include "tonegen/ToneGen.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

using curso::SendTab;
using platform::KeySide;
using tonegen::TToneGen;

// The sending tab on a virtual clock, its settings in a folder of the test's own.
struct SendTabKeys : ::testing::Test {
    QTemporaryDir config;
    platform::VirtualClock clock;
    RecordingSound sound{&clock};
    TToneGen tone{sound.Output()};
    std::unique_ptr<SendTab> tab;

    SendTabKeys() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
        clock.SetTicks(100000);
        Open();
    }
    void Open() {
        tab = std::make_unique<SendTab>(
            tone, clock,
            [] {
                return SendTab::Lesson{40, 15, 15};
            },
            [](const curso::Round&) {});
        tab->show();
        QApplication::setActiveWindow(tab.get());
        Field()->setFocus();
    }
    template <class W> W* Named(const char* name) const {
        for (W* w : tab->findChildren<W*>())
            if (w->accessibleName() == QString::fromUtf8(name)) return w;
        return nullptr;
    }
    QLineEdit* Field() const { return Named<QLineEdit>("Manipulador"); }
    QString Read() const {
        return Named<QPlainTextEdit>("Resultado da transmissão")->toPlainText().section('\n', 0, 0);
    }

    // A key as the X server sends it: Qt's code, its key symbol and its key code.
    struct Key {
        int qtKey;
        quint32 symbol, code;
    };
    static constexpr Key LeftCtrl{Qt::Key_Control, 0xffe3, 37};
    static constexpr Key RightCtrl{Qt::Key_Control, 0xffe4, 105};
    static constexpr Key RightShift{Qt::Key_Shift, 0xffe2, 62};

    static void Send(QWidget* to, QEvent::Type type, Key key, std::uint32_t ticks) {
        QKeyEvent event(type, key.qtKey, Qt::NoModifier, key.code, key.symbol, 0);
        event.setTimestamp(ticks);
        QApplication::sendEvent(to, &event);
    }
    // Keys `text` by hand at 15 wpm (dot 80 ms) with standard spacing, stamped as it went.
    void KeyText(Key key, std::string_view text) {
        std::uint32_t at = clock.TickCount();
        std::vector<std::pair<bool, std::uint32_t>> moves;
        for (const char c : text) {
            const std::string_view code = morse::CodeOf(c);
            for (std::size_t k = 0; k < code.size(); ++k) {
                moves.push_back({true, at});
                at += code[k] == '_' ? 240 : 80;
                moves.push_back({false, at});
                at += k + 1 < code.size() ? 80 : 240;
            }
        }
        clock.SetTicks(at);
        for (const auto& [down, ticks] : moves)
            Send(Field(), down ? QEvent::KeyPress : QEvent::KeyRelease, key, ticks);
    }
    std::size_t Plays() const { return sound.Plays().size(); }
};

TEST_F(SendTabKeys, LeftCtrlIsTheStraightKeyAsAKeyAdapterSendsIt) {
    KeyText(LeftCtrl, "PARIS");
    EXPECT_EQ(Read(), QStringLiteral("Lido: PARIS"));
    // Right Ctrl is no straight key: a modifier keys only where it is the key chosen.
    const std::size_t plays = Plays();
    KeyText(RightCtrl, "E");
    EXPECT_EQ(Plays(), plays);
}

TEST_F(SendTabKeys, AKeyChosenByPressingItKeysAndIsKept) {
    auto* button = Named<curso::KeyChoiceButton>("Tecla da chave reta");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Ctrl esquerdo"));
    button->setFocus();
    button->click();
    Send(button, QEvent::KeyPress, RightShift, clock.TickCount());
    EXPECT_EQ(button->text(), QStringLiteral("Shift direito"));
    // Kept in the course's settings: a tab opened later keys with it.
    EXPECT_EQ(curso::LoadSendingKeys().straight,
              (platform::KeyChoice{Qt::Key_Shift, KeySide::Right}));
    Open();
    KeyText(RightShift, "KM");
    EXPECT_EQ(Read(), QStringLiteral("Lido: KM"));
    // Left Ctrl keys no more.
    const std::size_t plays = Plays();
    KeyText(LeftCtrl, "E");
    EXPECT_EQ(Plays(), plays);
}

} // namespace
