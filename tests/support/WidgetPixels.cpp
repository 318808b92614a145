// SPDX-License-Identifier: MIT
#include "support/WidgetPixels.h"

#include <QApplication>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <map>

// Lets widget tests judge a control by its pixels. Drawn gives an image, Background maps a widget
// area to image pixels through InPixels and picks its commonest colour, and Contrast rates two
// such colours; DarkPalette supplies the colours to draw with.
QPalette DarkPalette() {
    QPalette dark;
    const QColor ground(0x31, 0x31, 0x31), base(0x2d, 0x2d, 0x2d), text(0xee, 0xee, 0xee);
    for (auto role : {QPalette::Window, QPalette::Button})
        dark.setColor(role, ground);
    dark.setColor(QPalette::Base, base);
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        dark.setColor(role, text);
    dark.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    return dark;
}

QImage Drawn(QWidget* widget) {
    QApplication::processEvents();
    // RGB32 has no varying alpha, so comparing pixel values compares colours alone.
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

int PixelsThatDiffer(const QImage& a, const QImage& b) {
    // With unequal sizes no pixel is compared, since a position in `a` might lie outside `b`.
    if (a.size() != b.size()) return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

double Contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto linear = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter; black and
    // white give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QRect InPixels(const QImage& image, const QRect& area) {
    const qreal ratio = image.devicePixelRatio();
    // Cut to the image, so that pixel reads stay in bounds.
    return QRect(qRound(area.x() * ratio), qRound(area.y() * ratio), qRound(area.width() * ratio),
                 qRound(area.height() * ratio))
        .intersected(image.rect());
}

QColor Background(const QImage& image, QRect area) {
    area = area.isEmpty() ? image.rect() : InPixels(image, area);
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    // An area wholly outside the image yields an invalid colour.
    if (counts.empty()) return {};
    return QColor(std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                      return a.second < b.second;
                  })->first);
}
