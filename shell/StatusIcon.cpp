// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/StatusIcon.h"

#include "BuildConfig.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace StatusIcon {

namespace {

QPixmap paint(int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Light lines inside a dark outline: one of the two stands out on any
    // panel, white to black (at least 3:1 either way), so the icon needs no
    // knowledge of the panel's colours.
    const qreal unit = side / 16.0;
    const qreal line = std::max(1.5, unit * 1.6);
    const qreal outline = std::max(1.0, unit * 0.9);
    const qreal widths[] = {12, 8, 11, 6};
    for (int pass = 0; pass < 2; ++pass) {
        const QColor color = pass == 0 ? QColor(20, 20, 20, 235) : QColor(245, 245, 245);
        const qreal thickness = pass == 0 ? line + 2 * outline : line;
        painter.setPen(QPen(color, thickness, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 4; ++i) {
            const qreal y = unit * (3.5 + i * 3.0);
            painter.drawLine(QPointF(unit * 2, y), QPointF(unit * (2 + widths[i]), y));
        }
    }
    return pixmap;
}

bool desktopTintsSymbolicIcons()
{
    // KDE, GNOME and xfce recolour a symbolic icon for their panel; others
    // (lxqt, XEmbed trays) draw it as it is, a pale grey on any background.
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").toUpper().split(u':', Qt::SkipEmptyParts);
    for (const char *tinting : {"KDE", "GNOME", "XFCE", "UNITY"}) {
        if (desktops.contains(QLatin1String(tinting)))
            return true;
    }
    return false;
}

} // namespace

QIcon make()
{
    QIcon painted;
    for (int side : {16, 22, 24, 32, 48, 64})
        painted.addPixmap(paint(side));
    return painted;
}

QString symbolicName()
{
    // Installed, the symbolic icon goes by name where the host tints it; a
    // build that is not installed has no theme icon to name.
    const QString name = QLatin1String(BuildConfig::bundleId) + QStringLiteral("-symbolic");
    return desktopTintsSymbolicIcons() && QIcon::hasThemeIcon(name) ? name : QString();
}

} // namespace StatusIcon
