// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/EditorButton.h"

#include <QImage>
#include <QTest>

#include <cmath>

namespace {
// Relative luminance of an sRGB colour, as contrast ratios are measured.
double luminance(QRgb rgb)
{
    // Undoes the sRGB transfer curve for one channel, because the luminance weights only hold for
    // linear light: 0xef is 0.937 as stored but about 0.863 linear.
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) +
           0.0722 * channel(qBlue(rgb));
}

// The order of the arguments doesn't matter, as the lighter colour goes on top. Equal colours give
// 1 and black against white gives 21; the 0.05 also keeps a black divisor from being zero.
double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
} // namespace

// Each data row is one palette and button opacity, and the test renders that combination offscreen
// and measures the pixels.
class tst_EditorButton : public QObject
{
    Q_OBJECT

private slots:
    void pressedCircleStandsOutInEveryPalette_data();
    void pressedCircleStandsOutInEveryPalette();
};

void tst_EditorButton::pressedCircleStandsOutInEveryPalette_data()
{
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("ink");
    QTest::addColumn<qreal>("alpha");
    // A light bar with black ink is Qt's own default palette.
    QTest::newRow("light, current note") << QColor(0xef, 0xef, 0xef) << QColor(0, 0, 0) << 1.0;
    QTest::newRow("light, other note") << QColor(0xef, 0xef, 0xef) << QColor(0, 0, 0) << 0.4;
    QTest::newRow("Adwaita light") << QColor(0xf6, 0xf5, 0xf4) << QColor(0x2e, 0x34, 0x36) << 1.0;
    QTest::newRow("dark, current note")
        << QColor(0x35, 0x35, 0x35) << QColor(0xff, 0xff, 0xff) << 1.0;
    QTest::newRow("dark, other note")
        << QColor(0x35, 0x35, 0x35) << QColor(0xff, 0xff, 0xff) << 0.4;
}

void tst_EditorButton::pressedCircleStandsOutInEveryPalette()
{
    QFETCH(QColor, window);
    QFETCH(QColor, ink);
    QFETCH(qreal, alpha);
    QWidget bar;
    QPalette palette = bar.palette();
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, ink);
    bar.setPalette(palette);
    // Makes the bar paint its own window colour, so the button's translucent ink is blended over
    // the colour the contrast is measured against.
    bar.setAutoFillBackground(true);
    bar.resize(18, 18);
    // A child of the bar, which deletes it, and so part of what the bar's grab renders.
    auto *button = new EditorButton(&bar);
    button->setGeometry(0, 0, 18, 18);
    button->setAlphaValue(alpha);

    // Pixel (9, 9) is the middle of the 18 by 18 button. This grab has to come before setDown,
    // since both states are read from the same widget.
    const QRgb released = bar.grab().toImage().pixel(9, 9);
    button->setDown(true);
    const QRgb pressed = bar.grab().toImage().pixel(9, 9);

    // Checked against the bar first: a button that painted nothing would give a ratio of 1 here.
    QVERIFY2(contrast(released, window.rgb()) >= 1.5,
             qPrintable(QString::number(contrast(released, window.rgb()))));
    // A press the user can see, whether the ink is light or black.
    QVERIFY2(contrast(pressed, released) >= 1.4,
             qPrintable(QStringLiteral("pressed %1 released %2: %3")
                            .arg(QColor(pressed).name(), QColor(released).name())
                            .arg(contrast(pressed, released))));
}

QTEST_MAIN(tst_EditorButton)
#include "tst_EditorButton.moc"
