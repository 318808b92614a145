// SPDX-License-Identifier: MIT
// The course window's tooltips: a short line on what each control does, in one table.
#pragma once

class QWidget;

namespace curso {

// Gives every control of `window` that has none yet its tooltip, found by the control's
// accessible name or, for a button or a check box, by its caption; and each tab its own.
void AddControlTips(QWidget& window);

} // namespace curso
