// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>

class QScreen;

// The part of a monitor no panel covers. Qt's own answer takes a monitor
// whole when it read the X work area before a panel reserved its strip, or
// when several monitors share one X screen; sway's XWayland has no work area
// at all. So this narrows Qt's answer by the strips the panels reaching into
// this monitor reserve (their struts; else the X work area, _NET_WORKAREA,
// one for the whole X screen) and, under sway, by the workspace sway leaves
// beside its bars.
namespace WorkArea {

QRect of(const QScreen &screen);

// native: a rectangle in the X server's pixels; in screen's coordinates.
QRect fromNative(const QRect &native, const QScreen &screen);
// The same for a screen at whole in Qt's coordinates, ratio of X's pixels to one of Qt's.
QRect fromNative(const QRect &native, const QRect &whole, qreal ratio);
// A point in Qt's coordinates on the screen at whole, in the X server's pixels
// (where sway places an X11 window).
QPoint toNative(const QPoint &point, const QRect &whole, qreal ratio);

} // namespace WorkArea
