// SPDX-License-Identifier: MIT
// Says a result to a screen reader the moment it appears, wherever the focus is.
//
// Orca speaks a label whose text changes only while the label has the focus, and Qt 6.4
// sends no announcement events; what Orca does speak, from any window of the active
// program, is a notification that appears. So each window has one invisible notification
// object (a pixel, drawn as nothing, never focused) that takes the text as its name and
// is shown again for each result: Orca says the text once, the focus stays where it is.
#pragma once

class QString;
class QWidget;

namespace platform {

// Announces `text` from `near`'s window.
void Announce(QWidget* near, const QString& text);

} // namespace platform
