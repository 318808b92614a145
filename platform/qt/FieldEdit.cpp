// SPDX-License-Identifier: MIT
#include "platform/qt/FieldEdit.h"

#include <QLineEdit>

namespace platform {

void ReplaceUndoably(QLineEdit* field, const QString& text) {
    if (text != field->text()) {
        // setText would clear the history; an insertion over the whole text is one step of it.
        field->selectAll();
        field->insert(text);
    }
    field->setCursorPosition(static_cast<int>(text.size()));
}

} // namespace platform
