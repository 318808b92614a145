// SPDX-License-Identifier: MIT
#include "platform/qt/Contrast.h"

#include <algorithm>
#include <cmath>

namespace platform {

// Works out how well two colours can be told apart and searches for one that stands out enough.
// Luminance feeds the ratio, and the ratio is the test that the search applies to each mixed
// colour.
double RelativeLuminance(const QColor& colour) {
    const auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    // The 0.05 keeps the divisor above zero: white and black give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ColourWithContrast(const QColor& from, const QColor& towards,
                          std::initializer_list<QColor> grounds, double ratio) {
    constexpr int Steps = 40;
    for (int step = 0; step <= Steps; ++step) {
        // Runs 0, 0.025, 0.05 up to 1, so `from` itself is tried first and is returned if it
        // already passes.
        const double t = double(step) / Steps;
        const QColor mixed =
            QColor::fromRgbF(float(from.redF() + (towards.redF() - from.redF()) * t),
                             float(from.greenF() + (towards.greenF() - from.greenF()) * t),
                             float(from.blueF() + (towards.blueF() - from.blueF()) * t));
        if (std::all_of(grounds.begin(), grounds.end(),
                        [&](const QColor& g) { return ContrastRatio(mixed, g) >= ratio; }))
            return mixed;
    }
    return towards;
}

} // namespace platform
