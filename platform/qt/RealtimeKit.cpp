// SPDX-License-Identifier: MIT
#include "platform/qt/RealtimeKit.h"

#include "platform/RealtimeThread.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <algorithm>

namespace platform {

namespace {
constexpr int AnswerMilliseconds = 500;
const QString Service = QStringLiteral("org.freedesktop.RealtimeKit1");
const QString Path = QStringLiteral("/org/freedesktop/RealtimeKit1");

QDBusMessage Call(const QDBusMessage& message) {
    return QDBusConnection::systemBus().call(message, QDBus::Block, AnswerMilliseconds);
}
} // namespace

bool AskRealtimeKit(pid_t thread, int priority) {
    if (thread <= 0 || !QDBusConnection::systemBus().isConnected()) return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        Service, Path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << Service << QStringLiteral("MaxRealtimePriority");
    const QDBusMessage maximum = Call(get);
    if (maximum.type() == QDBusMessage::ReplyMessage && !maximum.arguments().isEmpty())
        priority = std::min(
            priority, qvariant_cast<QDBusVariant>(maximum.arguments().first()).variant().toInt());
    if (priority <= 0) return false;
    // RealtimeKit grants nothing to a process without a limit on real-time CPU time.
    LimitRealtimeCpuTime();
    QDBusMessage make = QDBusMessage::createMethodCall(Service, Path, Service,
                                                       QStringLiteral("MakeThreadRealtime"));
    make << static_cast<qulonglong>(thread) << static_cast<uint>(priority);
    return Call(make).type() == QDBusMessage::ReplyMessage;
}

} // namespace platform
