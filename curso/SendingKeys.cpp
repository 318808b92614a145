// SPDX-License-Identifier: MIT
#include "curso/SendingKeys.h"

#include <QSettings>
#include <QStringList>

namespace curso {

namespace {

// Loading and saving both open their settings here, so they meet in the same place; changing
// either name would leave the keys already saved unread.
QSettings Stored() {
    return QSettings(QStringLiteral("quivel"), QStringLiteral("curso"));
}

// A key as "Qt key code, side" (0 either, 1 left, 2 right).
QString Text(platform::KeyChoice key) {
    return QStringLiteral("%1,%2").arg(key.qtKey).arg(static_cast<int>(key.side));
}

platform::KeyChoice Read(const QSettings& settings, const QString& name,
                         platform::KeyChoice fallback) {
    const QStringList parts = settings.value(name).toString().split(QLatin1Char(','));
    // Left Ctrl is stored as "16777249,1" and splits into two parts. A name never stored gives an
    // empty text, which splits into one part and takes the fallback.
    if (parts.size() != 2) return fallback;
    bool keyRead = false, sideRead = false;
    const int qtKey = parts[0].toInt(&keyRead);
    const int side = parts[1].toInt(&sideRead);
    // The side is checked before the cast below, and one bad number drops the whole entry, so a
    // stored key is never paired with a default side.
    if (!keyRead || !sideRead || qtKey <= 0 || side < 0 || side > 2) return fallback;
    return {qtKey, static_cast<platform::KeySide>(side)};
}

} // namespace

SendingKeys LoadSendingKeys() {
    const QSettings settings = Stored();
    const SendingKeys defaults;
    // Each key falls back on its own: an unreadable dot leaves a stored dash in use.
    return {Read(settings, QStringLiteral("transmitir/ponto"), defaults.dot),
            Read(settings, QStringLiteral("transmitir/traco"), defaults.dash),
            Read(settings, QStringLiteral("transmitir/chave-reta"), defaults.straight)};
}

void SaveSendingKeys(const SendingKeys& keys) {
    QSettings settings = Stored();
    settings.setValue(QStringLiteral("transmitir/ponto"), Text(keys.dot));
    settings.setValue(QStringLiteral("transmitir/traco"), Text(keys.dash));
    settings.setValue(QStringLiteral("transmitir/chave-reta"), Text(keys.straight));
}

} // namespace curso
