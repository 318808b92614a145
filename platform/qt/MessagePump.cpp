// SPDX-License-Identifier: MIT
#include "platform/qt/MessagePump.h"

#include <QCoreApplication>

namespace platform {
// Runs the handlers of pending events, user input included, before returning.
void PumpMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
} // namespace platform
