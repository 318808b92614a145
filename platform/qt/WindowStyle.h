// SPDX-License-Identifier: MIT
// The look both windows share: their fonts, drawn at the 96-dpi layout's pixel sizes, the
// button-face background of a fixed-size tool window, centring on the desktop, and a
// focus that a keyboard user always sees.
#pragma once

#include <QFont>

class QWidget;

namespace platform {

// "MS Sans Serif", 11 pixels; where it is missing the metric-compatible Liberation Sans.
QFont WindowFont();
// "Courier New", bold, at a pixel size; where it is missing Liberation Mono.
QFont FieldFont(int pixelSize);

// A window of a fixed client size, in the window font, on the button-face background.
// The first such window also sets the program's style to one that always shows the focus:
// desktop styles draw a button's or a radio button's focus only once the keyboard has
// moved it, and none on a default button, which is drawn framed anyway.
void StyleFixedWindow(QWidget& window, int width, int height);
// Sets that style for a program whose windows are not fixed-size tool windows. It also
// frames a focused text area in the highlight colour, which no desktop style does.
void ShowFocusAlways();
// Moves the window so that its frame is centred on the screen's available area.
void CentreOnScreen(QWidget& window);

} // namespace platform
