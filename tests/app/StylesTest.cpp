// SPDX-License-Identifier: MIT
// Both programs under each common Qt style installed, light and dark (and, run again with
// QT_SCALE_FACTOR=2, at twice the scale): every number in a spin box is drawn whole beside
// its buttons, every caption is drawn whole, and the outline of an unselected radio button
// or check box stands out 3:1 from the window. All of it is measured on the drawn pixels.
#include "app/MainWindow.h"
#include "curso/CursoWindow.h"
#include "support/RecordingSound.h"
#include "support/WidgetPixels.h"
#include "training/TrainingWindow.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>

namespace {

struct Look {
    const char* style;
    bool dark; // the style's own palette when it has a dark variant; else a dark desktop's
    const char* name;
};

const Look Looks[] = {
    {"Fusion", false, "FusionLight"},   {"Fusion", true, "FusionDark"},
    {"Breeze", false, "BreezeLight"},   {"Breeze", true, "BreezeDark"},
    {"Adwaita", false, "AdwaitaLight"}, {"Adwaita-Dark", true, "AdwaitaDark"},
};

void PrintTo(const Look& look, std::ostream* out) {
    *out << look.name;
}

QString Caption(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    return text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

// What antialiasing may take off either end of a caption's ink, in pixels: less than any
// glyph is wide.
constexpr double Blur = 1.0;

int Difference(QRgb pixel, const QColor& ground) {
    return std::max({std::abs(qRed(pixel) - ground.red()), std::abs(qGreen(pixel) - ground.green()),
                     std::abs(qBlue(pixel) - ground.blue())});
}

// The width, in the widget's pixels, from the first to the last column of `area` that
// holds ink: a pixel at least a third as far from the area's background as the farthest,
// so that a pale caption's antialiased edges count as a dark one's do.
double InkWidth(const QImage& image, const QRect& area) {
    const QColor ground = Background(image, area);
    const QRect pixels = InPixels(image, area);
    int farthest = 0;
    for (int x = pixels.left(); x <= pixels.right(); ++x)
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
            farthest = std::max(farthest, Difference(image.pixel(x, y), ground));
    if (farthest < 24) return 0; // nothing drawn there
    int first = -1, last = -1;
    for (int x = pixels.left(); x <= pixels.right(); ++x)
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
            if (3 * Difference(image.pixel(x, y), ground) >= farthest) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return first < 0 ? 0 : (last - first + 1) / image.devicePixelRatio();
}

// The ink width of `text` drawn in `font` on white, at the ratio of `like`: what a
// caption drawn whole measures.
double WholeInkWidth(const QFont& font, const QString& text, const QImage& like) {
    const QFontMetrics metrics(font);
    const qreal ratio = like.devicePixelRatio();
    QImage image(QSize(metrics.horizontalAdvance(text) + 20, metrics.height() + 4) * ratio,
                 QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(10, metrics.ascent() + 2, text);
    painter.end();
    return InkWidth(image, QRect(QPoint(0, 0), image.deviceIndependentSize().toSize()));
}

std::string Name(const QWidget* w, const QString& text) {
    return (w->metaObject()->className() + QStringLiteral(" \"") + text + QStringLiteral("\""))
        .toStdString();
}

// The number is drawn whole, in a field that no button covers.
void ExpectNumberShown(QAbstractSpinBox* box) {
    auto* field = box->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    const QString number = field->text();
    QStyleOptionSpinBox option;
    option.initFrom(box);
    option.rect = box->rect();
    option.subControls = QStyle::SC_All;
    option.buttonSymbols = box->buttonSymbols();
    option.frame = box->hasFrame();
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    for (auto button : {QStyle::SC_SpinBoxUp, QStyle::SC_SpinBoxDown}) {
        const QRect drawn = box->style()->subControlRect(QStyle::CC_SpinBox, &option, button, box);
        EXPECT_FALSE(drawn.intersects(field->geometry()))
            << Name(box, number) << ": a button covers the number";
    }
    const int advance = field->fontMetrics().horizontalAdvance(number);
    EXPECT_GE(field->width() - 4, advance) << Name(box, number) << ": no room for the number";
    const QImage drawn = Drawn(box);
    EXPECT_GE(InkWidth(drawn, field->geometry()),
              WholeInkWidth(field->font(), number, drawn) - Blur)
        << Name(box, number) << ": the number is not drawn whole";
}

// The caption has room in `area` and is drawn there whole: from its first pixel to its
// last as wide as the font makes it.
void ExpectCaptionWhole(QWidget* w, const QString& text, const QRect& area) {
    const QString caption = Caption(text);
    const int advance = w->fontMetrics().horizontalAdvance(caption);
    EXPECT_GE(area.width(), advance) << Name(w, caption) << ": no room for the caption";
    const QImage drawn = Drawn(w);
    EXPECT_GE(InkWidth(drawn, area), WholeInkWidth(w->font(), caption, drawn) - Blur)
        << Name(w, caption) << ": cut";
}

QStyleOptionButton ButtonOption(QAbstractButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.state |= button->isChecked() ? QStyle::State_On : QStyle::State_Off;
    return option;
}

// An unselected indicator's outline stands out from the window: half the outline's
// length (a circle's or a square's, as wide as what is drawn there) or more of its pixels
// have 3:1 against the background around the control.
void ExpectOutlineVisible(QAbstractButton* button, QStyle::SubElement indicator) {
    if (button->isChecked()) return;
    const QStyleOptionButton option = ButtonOption(button);
    const QImage drawn = Drawn(button);
    const QColor ground = Background(drawn);
    const QRect pixels =
        InPixels(drawn, button->style()->subElementRect(indicator, &option, button));
    int standingOut = 0;
    QRect marked;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QColor pixel(drawn.pixel(x, y));
            if (pixel != ground) marked |= QRect(x, y, 1, 1);
            standingOut += Contrast(pixel, ground) >= 3.0;
        }
    const double side = std::min(marked.width(), marked.height());
    const double outline = indicator == QStyle::SE_RadioButtonIndicator ? M_PI * side : 4 * side;
    EXPECT_GE(standingOut, outline / 2) << Name(button, button->text()) << ": outline invisible";
}

// Every visible caption, number and indicator among `widgets`.
void ExpectLegible(const QList<QWidget*>& widgets) {
    for (QWidget* w : widgets) {
        if (!w->isVisible()) continue;
        if (auto* box = qobject_cast<QAbstractSpinBox*>(w)) {
            ExpectNumberShown(box);
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            if (!label->wordWrap() && !label->text().isEmpty() && label->pixmap().isNull() &&
                label->textFormat() != Qt::RichText && !label->text().contains(u'<'))
                ExpectCaptionWhole(label, label->text(), label->contentsRect());
        } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
            const QStyleOptionButton option = ButtonOption(radio);
            ExpectCaptionWhole(
                radio, radio->text(),
                radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio));
            ExpectOutlineVisible(radio, QStyle::SE_RadioButtonIndicator);
        } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
            const QStyleOptionButton option = ButtonOption(check);
            ExpectCaptionWhole(
                check, check->text(),
                check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check));
            ExpectOutlineVisible(check, QStyle::SE_CheckBoxIndicator);
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            // Between the frames, in the caption's own rows.
            const int rows = button->fontMetrics().height();
            ExpectCaptionWhole(button, button->text(),
                               QRect(4, (button->height() - rows) / 2, button->width() - 8, rows));
        }
    }
}

struct StylesFixture : ::testing::TestWithParam<Look> {
    platform::VirtualClock clock;
    RecordingSound sound{&clock};
    QPalette before = QApplication::palette();
    QString styleBefore;

    void SetUp() override {
        const Look look = GetParam();
        if (!QStyleFactory::keys().contains(QLatin1String(look.style), Qt::CaseInsensitive))
            GTEST_SKIP() << "the " << look.style << " style is not installed";
        const QStyle* current = QApplication::style();
        if (const auto* proxy = qobject_cast<const QProxyStyle*>(current))
            current = proxy->baseStyle();
        styleBefore = current->name();
        QStyle* style = QStyleFactory::create(QLatin1String(look.style));
        const bool ownDarkPalette = QString::fromLatin1(look.style).endsWith(QLatin1String("Dark"));
        QApplication::setStyle(style);
        QApplication::setPalette(look.dark && !ownDarkPalette ? DarkPalette()
                                                              : style->standardPalette());
        if (qEnvironmentVariableIntValue("QT_SCALE_FACTOR") == 2) {
            QWidget probe;
            ASSERT_EQ(Drawn(&probe).devicePixelRatio(), 2.0) << "drawn at twice the scale";
        }
    }
    void TearDown() override {
        if (styleBefore.isNull()) return;
        QApplication::setStyle(QStyleFactory::create(styleBefore));
        QApplication::setPalette(before);
    }
};

TEST_P(StylesFixture, TheMainAndTrainingWindowsShowEveryNumberAndCaptionWhole) {
    TForm1 form(sound.Output(), clock);
    form.show();
    form.etexto->setFocus(); // a focus frame would be ink beside a caption
    ASSERT_EQ(form.size(), QSize(533, 112)) << "the main window keeps its size";
    ASSERT_EQ(form.SpinEdit2->geometry(), QRect(300, 72, 69, 22)) << "and its controls' places";
    form.SpinEdit2->SetValue(20000); // the widest frequency
    ExpectLegible(form.findChildren<QWidget*>());

    training::TForm2 training(form.Output(), *form.SpinEdit1, &form);
    training.show();
    training.Timer1->stop();
    ASSERT_EQ(training.size(), QSize(325, 101));
    training.Bnsei->setFocus();
    ExpectLegible(training.findChildren<QWidget*>());
}

TEST_P(StylesFixture, EveryTabOfTheCourseAtItsSmallestShowsEveryNumberAndCaptionWhole) {
    curso::CursoWindow window(sound.Output(), clock, std::nullopt);
    window.show();
    window.resize(window.minimumSizeHint());
    auto* tabs = window.findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    for (int tab = 0; tab < tabs->count(); ++tab) {
        SCOPED_TRACE(tabs->tabText(tab).toStdString());
        tabs->setCurrentIndex(tab);
        tabs->tabBar()->setFocus();
        QApplication::processEvents();
        const int advance =
            tabs->tabBar()->fontMetrics().horizontalAdvance(Caption(tabs->tabText(tab)));
        EXPECT_GE(tabs->tabBar()->tabRect(tab).width(), advance) << "the tab's caption";
        ExpectLegible(tabs->widget(tab)->findChildren<QWidget*>());
    }
}

INSTANTIATE_TEST_SUITE_P(Styles, StylesFixture, ::testing::ValuesIn(Looks),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
