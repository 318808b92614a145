// SPDX-License-Identifier: MIT
#include "platform/qt/RedoKey.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace platform {
namespace {

// Watches every event sent to the application's objects and turns a plain Ctrl+Y in an editable
// text field into that field's redo. Qt first offers the key as a ShortcutOverride: accepting it
// keeps a shortcut on Ctrl+Y from taking the key, which then arrives as a KeyPress. Only that
// press redoes and is stopped here, so one stroke redoes once. Read-only fields and other widgets
// get their events untouched.
class RedoKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Y || key->modifiers() != Qt::ControlModifier) return false;
        if (auto* line = qobject_cast<QLineEdit*>(watched); line && !line->isReadOnly()) {
            if (type == QEvent::KeyPress) line->redo();
            event->accept();
            return type == QEvent::KeyPress;
        }
        if (auto* plain = qobject_cast<QPlainTextEdit*>(watched); plain && !plain->isReadOnly()) {
            if (type == QEvent::KeyPress) plain->redo();
            event->accept();
            return type == QEvent::KeyPress;
        }
        if (auto* rich = qobject_cast<QTextEdit*>(watched); rich && !rich->isReadOnly()) {
            if (type == QEvent::KeyPress) rich->redo();
            event->accept();
            return type == QEvent::KeyPress;
        }
        return false;
    }
};

} // namespace

void RedoWithCtrlY(QApplication& application) {
    application.installEventFilter(new RedoKeyFilter(&application));
}

} // namespace platform
