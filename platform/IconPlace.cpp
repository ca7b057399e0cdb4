// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/IconPlace.h"

#include "platform/WorkArea.h"

#include <QGuiApplication>
#include <QScreen>

// Keeps the last non-null point it was given and answers with a 1x1 rectangle there, or else with
// a guess at the top right corner of the primary screen.
void IconPlace::remember(QPoint at)
{
    if (!at.isNull())
        m_point = at;
}

QRect IconPlace::anchor() const
{
    if (!m_point.isNull())
        return QRect(m_point, QSize(1, 1));
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    const bool wayland = qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
                         qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
    return hostDefault(desktops, wayland, screen->geometry(), WorkArea::of(*screen));
}

QRect IconPlace::hostDefault(const QStringList &desktops, bool waylandSession, const QRect &screen,
                             const QRect &workArea)
{
    const bool topRight =
        waylandSession || desktops.contains(QLatin1String("GNOME"), Qt::CaseInsensitive);
    if (!topRight)
        return {};
    // The bar height is the gap above the work area, at least 1. A 1920 wide screen at 0,0 with
    // its work area from y = 32 gives a 32x32 square at x = 1888.
    const int bar = std::max(1, workArea.top() - screen.top());
    return QRect(screen.right() + 1 - bar, screen.top(), bar, bar);
}
