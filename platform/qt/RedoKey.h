// SPDX-License-Identifier: MIT
// Ctrl+Y redoes in every editable text field of the program, as on other desktops
// (Qt on Linux knows only Ctrl+Shift+Z, which goes on working).
#pragma once

class QApplication;

namespace platform {

// Installs the key for the whole application; it lives as long as the application.
void RedoWithCtrlY(QApplication& application);

} // namespace platform
