// SPDX-License-Identifier: MIT
// What widget tests need to look at a window as the user sees it: a dark desktop palette,
// a control as drawn, how its pixels differ, their background and contrast.
#pragma once

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QRect>

class QWidget;

// A dark desktop theme's colours, as GTK's Adwaita:dark gives them.
QPalette DarkPalette();
// The widget as drawn now, pending events handled first, at the screen's pixel ratio.
QImage Drawn(QWidget* widget);
int PixelsThatDiffer(const QImage& a, const QImage& b);
// Contrast ratio of two colours as WCAG reckons it, from 1 to 21.
double Contrast(const QColor& a, const QColor& b);
// The colour most of the pixels of `area` (in the widget's coordinates; the whole image
// when empty) have: the background there.
QColor Background(const QImage& image, QRect area = {});
// `area` given in a widget's coordinates, in the pixels of an image drawn of it.
QRect InPixels(const QImage& image, const QRect& area);
