// SPDX-License-Identifier: MIT
// The program's own edits of a text field, kept in the field's undo history like the
// user's: a translation that rewrites a field whole can be taken back with Ctrl+Z (and
// redone with Ctrl+Shift+Z or Ctrl+Y), so nothing the user typed is lost to it.
#pragma once

class QLineEdit;
class QString;

namespace platform {

// Replaces the field's whole text as one edit that one undo takes back, and leaves the
// caret at its end with nothing selected. A field that already holds the text is not
// edited (nothing to undo): only its caret moves to the end.
void ReplaceUndoably(QLineEdit* field, const QString& text);

} // namespace platform
