// SPDX-License-Identifier: MIT
#include "platform/qt/IndicatorOutline.h"

#include "platform/qt/Contrast.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QStyleOption>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// What the style drew for one look of the indicator: whether enough of it stands out
// from the ground, and where it drew, relative to the indicator's rectangle.
struct Measured {
    bool visible = true;
    QRectF drawn;
};

// The colour the control is drawn on: that of the nearest widget that paints its own
// background (a window always does).
QColor GroundBehind(const QWidget* widget, const QStyleOption& option) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w->autoFillBackground() || w->isWindow())
            return w->palette().color(w->backgroundRole());
    return option.palette.color(QPalette::Window);
}

Measured Measure(const QStyle& base, QStyle::PrimitiveElement element,
                 const QStyleOptionButton& option, const QColor& ground, qreal scale) {
    const QSize size = option.rect.size();
    QImage image(size * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(ground);
    {
        QPainter painter(&image);
        QStyleOptionButton atOrigin = option;
        atOrigin.rect = QRect(QPoint(0, 0), size);
        // No widget: a style's hover animation must not make one look two measures.
        base.drawPrimitive(element, &atOrigin, &painter, nullptr);
    }
    int standingOut = 0;
    QRect drawn;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (pixel == ground.rgb()) continue;
            drawn |= QRect(x, y, 1, 1);
            if (ContrastRatio(QColor(pixel), ground) >= VisibleOutlineContrast) ++standingOut;
        }
    // Less than half of an outline as wide as the drawing is too little to see it by.
    const double side = std::min(drawn.width(), drawn.height());
    const double outline = element == QStyle::PE_IndicatorRadioButton ? M_PI * side : 4 * side;
    return {standingOut >= outline / 2, QRectF(drawn.x() / scale, drawn.y() / scale,
                                               drawn.width() / scale, drawn.height() / scale)};
}

QByteArray LookKey(QStyle::PrimitiveElement element, const QStyleOption& option,
                   const QColor& ground, qreal scale) {
    QByteArray key;
    for (const qint64 part :
         {qint64(element), qint64(option.state), qint64(option.rect.width()),
          qint64(option.rect.height()), qint64(scale * 100), qint64(ground.rgba()),
          qint64(option.palette.color(QPalette::Base).rgba()),
          qint64(option.palette.color(QPalette::Button).rgba()),
          qint64(option.palette.color(QPalette::Window).rgba()),
          qint64(option.palette.color(QPalette::WindowText).rgba()),
          qint64(option.palette.color(QPalette::Text).rgba()),
          qint64(option.palette.color(QPalette::Highlight).rgba())})
        key += QByteArray::number(part) + ',';
    return key;
}

} // namespace

void DrawIndicatorWithVisibleOutline(const QStyle& base, QStyle::PrimitiveElement element,
                                     const QStyleOption& option, QPainter* painter,
                                     const QWidget* widget) {
    base.drawPrimitive(element, &option, painter, widget);
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(&option);
    if (!button || option.rect.isEmpty()) return;

    const QColor ground = GroundBehind(widget, option);
    const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // One measure per look of each style: a window redraws its radio buttons often.
    static QHash<QByteArray, Measured> measured;
    static const QStyle* measuredStyle = nullptr;
    if (measuredStyle != &base || measured.size() > 512) {
        measured.clear();
        measuredStyle = &base;
    }
    const QByteArray key = LookKey(element, option, ground, scale) + base.name().toUtf8();
    auto found = measured.constFind(key);
    if (found == measured.constEnd())
        found = measured.insert(key, Measure(base, element, *button, ground, scale));
    if (found->visible || found->drawn.isEmpty()) return;

    // Against the window's own colour too: the control may sit on a panel of another.
    const QColor enough = ColourWithContrast(ground, option.palette.color(QPalette::WindowText),
                                             {ground, option.palette.color(QPalette::Window)},
                                             VisibleOutlineContrast);
    // A thin round ring is mostly pixels it half covers: twice as far from the ground,
    // those still reach the contrast.
    const auto twice = [](float g, float e) { return std::clamp(g + 2 * (e - g), 0.0f, 1.0f); };
    const QColor ring = QColor::fromRgbF(twice(ground.redF(), enough.redF()),
                                         twice(ground.greenF(), enough.greenF()),
                                         twice(ground.blueF(), enough.blueF()));
    const QRectF outline =
        found->drawn.translated(option.rect.topLeft()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(ring, 1.0));
    painter->setBrush(Qt::NoBrush);
    if (element == QStyle::PE_IndicatorRadioButton)
        painter->drawEllipse(outline);
    else
        painter->drawRoundedRect(outline, 2.0, 2.0);
    painter->restore();
}

} // namespace platform
