// SPDX-License-Identifier: MIT
#include "platform/qt/RealtimeKit.h"

#include "platform/RealtimeThread.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <algorithm>
#include <optional>

namespace platform {

namespace {
// Asks RealtimeKit over the system bus for a better scheduling class for one thread. Both requests
// go the same way: check the thread and the bus, read the service's limit, bring the wanted value
// within it, then send the call and take a plain reply as consent. The time limit holds for each
// blocking call, and a request can make two.
constexpr int AnswerMilliseconds = 500;
const QString Service = QStringLiteral("org.freedesktop.RealtimeKit1");
const QString Path = QStringLiteral("/org/freedesktop/RealtimeKit1");

// Blocks the calling thread. A refusal or a timeout comes back as an error message, so callers
// test for ReplyMessage.
QDBusMessage Call(const QDBusMessage& message) {
    return QDBusConnection::systemBus().call(message, QDBus::Block, AnswerMilliseconds);
}

// One of RealtimeKit's limits, as an integer; none where it does not answer.
std::optional<int> Property(const QString& name) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        Service, Path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << Service << name;
    const QDBusMessage answer = Call(get);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return std::nullopt;
    // Get wraps the value in a D-Bus variant, hence the two steps to reach it.
    return qvariant_cast<QDBusVariant>(answer.arguments().first()).variant().toInt();
}
} // namespace

bool AskRealtimeKit(pid_t thread, int priority) {
    if (thread <= 0 || !QDBusConnection::systemBus().isConnected()) return false;
    // With 20 asked and a maximum of 10, 10 is requested; without an answer the 20 stands.
    if (const auto maximum = Property(QStringLiteral("MaxRealtimePriority")))
        priority = std::min(priority, *maximum);
    if (priority <= 0) return false;
    // RealtimeKit grants nothing to a process without a limit on real-time CPU time.
    LimitRealtimeCpuTime();
    QDBusMessage make = QDBusMessage::createMethodCall(Service, Path, Service,
                                                       QStringLiteral("MakeThreadRealtime"));
    make << static_cast<qulonglong>(thread) << static_cast<uint>(priority);
    return Call(make).type() == QDBusMessage::ReplyMessage;
}

bool AskRealtimeKitHighPriority(pid_t thread, int nice) {
    if (thread <= 0 || !QDBusConnection::systemBus().isConnected()) return false;
    // Lower is stronger here, hence max: -20 asked with a least of -15 becomes -15.
    if (const auto least = Property(QStringLiteral("MinNiceLevel"))) nice = std::max(nice, *least);
    if (nice >= 0) return false;
    QDBusMessage make = QDBusMessage::createMethodCall(Service, Path, Service,
                                                       QStringLiteral("MakeThreadHighPriority"));
    // The method's D-Bus signature is a 64-bit unsigned thread id and a signed level; the casts
    // fix those types.
    make << static_cast<qulonglong>(thread) << static_cast<int>(nice);
    return Call(make).type() == QDBusMessage::ReplyMessage;
}

} // namespace platform
