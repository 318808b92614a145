// SPDX-License-Identifier: MIT
#include "platform/qt/CursorBlinkLimit.h"

#include <QApplication>
#include <QEvent>
#include <QStyleHints>

namespace platform {

// Sets the application's cursor flash time to 0 once the idle timer runs out, and puts the saved
// period back at the next input. The period is read here, before Stop can overwrite it, and the
// filter sits on the application so that input to any widget restarts the timer.
CursorBlinkLimit::CursorBlinkLimit(QApplication& application, std::chrono::milliseconds limit)
    : QObject(&application), application_(application),
      flashTime_(QGuiApplication::styleHints()->cursorFlashTime()) {
    idle_.setSingleShot(true);
    idle_.setInterval(limit);
    connect(&idle_, &QTimer::timeout, this, &CursorBlinkLimit::Stop);
    application_.installEventFilter(this);
    idle_.start();
}

CursorBlinkLimit::~CursorBlinkLimit() {
    application_.removeEventFilter(this);
}

bool CursorBlinkLimit::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::FocusIn:
    case QEvent::InputMethod:
        // An inactive timer means that Stop has run; otherwise the period is still in force.
        if (!idle_.isActive()) QGuiApplication::styleHints()->setCursorFlashTime(flashTime_);
        idle_.start();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void CursorBlinkLimit::Stop() {
    // A flash time of 0 shows the cursor steadily; the text widgets stop their blink timers.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
}

} // namespace platform
