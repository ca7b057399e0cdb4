// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/StatusIcon.h"

#include "BuildConfig.h"

#include <QImageReader>
#include <QPainter>
#include <QPixmap>

namespace StatusIcon {

namespace {

QPixmap paint(int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Light lines with a dark edge read on dark and light panels alike.
    const qreal unit = side / 16.0;
    const qreal widths[] = {12, 8, 11, 6};
    for (int pass = 0; pass < 2; ++pass) {
        const QColor color = pass == 0 ? QColor(0, 0, 0, 110) : QColor(236, 236, 236);
        const qreal thickness = pass == 0 ? unit * 2.6 : unit * 1.6;
        painter.setPen(QPen(color, thickness, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 4; ++i) {
            const qreal y = unit * (3.5 + i * 3.0);
            painter.drawLine(QPointF(unit * 2, y), QPointF(unit * (2 + widths[i]), y));
        }
    }
    return pixmap;
}

} // namespace

QIcon make()
{
    // Installed, the symbolic icon goes by name: a StatusNotifierItem host
    // then loads it itself and tints it for the panel. Drawing it here needs
    // Qt's SVG support; without it the painted lines are used.
    const QString name = QLatin1String(BuildConfig::bundleId) + QStringLiteral("-symbolic");
    if (QIcon::hasThemeIcon(name) && QImageReader::supportedImageFormats().contains("svg"))
        return QIcon::fromTheme(name);
    QIcon painted;
    for (int side : {16, 22, 24, 32, 48, 64})
        painted.addPixmap(paint(side));
    return painted;
}

} // namespace StatusIcon
