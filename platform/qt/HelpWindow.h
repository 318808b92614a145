// SPDX-License-Identifier: MIT
// F1 opens a help window: how to use the program, then "Sobre" with its version and licence.
#pragma once

#include <QString>

class QWidget;

namespace platform {

// The program's version as its build gave it ("0.1").
QString ProgramVersion();

// From now on F1 in `window` (and in any widget inside it) opens a read-only window with
// `guideHtml` (rich text, in Portuguese) followed by the "Sobre" part. The help window is
// a child window of `window`, so that it answers even while `window` is modal; pressing
// F1 again brings the open one to the front instead of opening another.
void AddHelpKey(QWidget& window, const QString& programName, const QString& guideHtml);

} // namespace platform
