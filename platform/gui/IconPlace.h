// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

// Where the status icon is, as far as the tray host has said: the point it
// gave with its last click, else where that desktop's host puts its icons.
// Never the pointer of an earlier moment: XWayland does not see the pointer
// over the compositor's own surfaces, so it may be anywhere.
class IconPlace final
{
public:
    // A point on screen the host gave; a null point says nothing. Kept with
    // the work area of its monitor then (workArea; by default read now).
    void remember(QPoint at);
    void remember(QPoint at, const QRect &workArea);
    void forget() { m_point = QPoint(); }
    bool knowsPoint() const { return !m_point.isNull(); }

    // The point as a rectangle while its monitor's work area is still
    // workArea as it was then; empty once a panel moved or changed size, as
    // the icon went with it (a click on it then gives the new place).
    QRect pointWhile(const QRect &workArea) const;

    // A rectangle at the icon in global coordinates, on the primary screen
    // for a default; empty where only the pointer can tell (an X11 panel the
    // user has just clicked).
    QRect anchor() const;

    // Where a desktop puts its icons when none gave a point, on GNOME and in
    // Wayland sessions (where the pointer says nothing): the right end of the
    // panel strip the work area leaves (GNOME's top bar, waybar, Plasma's
    // bottom panel), or the bottom of a vertical one, as a square as thick
    // as the strip; the top right corner without a strip. desktops:
    // XDG_CURRENT_DESKTOP's entries.
    static QRect hostDefault(const QStringList &desktops, bool waylandSession, const QRect &screen,
                             const QRect &workArea);

    // Where a pointer that stands in for the icon says the icon is: on the
    // panel strip nearest to it, across from it (a pointer on the menu item
    // that asked for the note is a little below the panel, not on it); the
    // pointer itself where no panel reserves a strip.
    static QRect panelAtPointer(QPoint pointer, const QRect &screen, const QRect &workArea);

    // An anchor inside the work area (a point on a panel that reserves no
    // strip, as one that hides itself) as a line across the panel it is on,
    // so that what opens at it opens beside the panel, not over half of it;
    // the anchor itself elsewhere. panels: where the panels' windows are.
    static QRect acrossPanel(const QRect &anchor, const QList<QRect> &panels,
                             const QRect &workArea);

    // A monitor as Qt has it: its place in Qt's coordinates, how many of the
    // X server's pixels one of those is, and its work area.
    struct Screen
    {
        QRect geometry;
        qreal ratio = 1;
        QRect workArea;
    };

    // The point a host gave with a click, in Qt's coordinates. A panel Qt
    // scales as it scales us gives those; every other (GTK's, GNOME Shell's,
    // a Qt 5 panel under Xft.dpi alone) gives the X server's pixels, which
    // at a scale other than 1 name another place, or none on any monitor.
    // Of the two readings, the one on a monitor, then the one on a panel's
    // strip (beyond the work area), then the one nearer the pointer.
    static QPoint fromHost(QPoint given, const QList<Screen> &screens, QPoint pointer);
    // The same on the monitors Qt has now.
    static QPoint fromHost(QPoint given);

private:
    QPoint m_point;
    QRect m_workArea; // of the point's monitor when the host gave it
};
