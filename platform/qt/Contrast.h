// SPDX-License-Identifier: MIT
// Colour contrast as the accessibility guidelines reckon it: the relative luminance of a
// colour, the ratio of two, and a colour between two that reaches a wanted ratio.
#pragma once

#include <QColor>
#include <initializer_list>

namespace platform {

// 0 for black, 1 for white, from the sRGB components made linear.
double RelativeLuminance(const QColor& colour);
// From 1 (the same luminance) to 21 (black on white), whichever colour is lighter.
double ContrastRatio(const QColor& a, const QColor& b);
// The colour nearest to `from` on the way to `towards` that has at least `ratio` against
// every colour of `grounds`; `towards` itself when none on the way has.
QColor ColourWithContrast(const QColor& from, const QColor& towards,
                          std::initializer_list<QColor> grounds, double ratio);

} // namespace platform
