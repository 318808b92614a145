// SPDX-License-Identifier: MIT
#include "platform/qt/KeySide.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace platform {

namespace {

// X11's key symbols of the left keys of the pairs; each right one is the next symbol.
constexpr std::uint32_t LeftSymbols[] = {
    0xffe1, // Shift_L
    0xffe3, // Control_L
    0xffe7, // Meta_L
    0xffe9, // Alt_L
    0xffeb, // Super_L
    0xffed, // Hyper_L
};

struct CodePair {
    int qtKey;
    std::uint32_t left, right; // XKB key codes (the kernel's plus 8)
};
constexpr CodePair CodePairs[] = {
    {Qt::Key_Shift, 50, 62},
    {Qt::Key_Control, 37, 105},
    {Qt::Key_Alt, 64, 108},
    {Qt::Key_Meta, 133, 134},
};

} // namespace

KeySide SideOf(int qtKey, std::uint32_t keySymbol, std::uint32_t keyCode) {
    if (keySymbol != 0) {
        for (const std::uint32_t left : LeftSymbols) {
            if (keySymbol == left) return KeySide::Left;
            if (keySymbol == left + 1) return KeySide::Right;
        }
        return KeySide::Either;
    }
    for (const CodePair& pair : CodePairs) {
        if (qtKey != pair.qtKey) continue;
        if (keyCode == pair.left) return KeySide::Left;
        if (keyCode == pair.right) return KeySide::Right;
    }
    return KeySide::Either;
}

KeySide SideOf(const QKeyEvent& event) {
    return SideOf(event.key(), event.nativeVirtualKey(), event.nativeScanCode());
}

QString KeyName(const KeyChoice& key) {
    // The pairs by the names on their keycaps; every other key as Qt names it.
    QString name;
    switch (key.qtKey) {
    case Qt::Key_Control:
        name = QStringLiteral("Ctrl");
        break;
    case Qt::Key_Shift:
        name = QStringLiteral("Shift");
        break;
    case Qt::Key_Alt:
        name = QStringLiteral("Alt");
        break;
    case Qt::Key_Meta:
        name = QStringLiteral("Super");
        break;
    default:
        name = QKeySequence(key.qtKey).toString(QKeySequence::NativeText);
    }
    if (key.side == KeySide::Left) name += QStringLiteral(" esquerdo");
    if (key.side == KeySide::Right) name += QStringLiteral(" direito");
    return name;
}

} // namespace platform
