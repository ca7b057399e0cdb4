// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where something that hangs off a panel icon goes: on the side of the icon
// away from the screen edge its panel sits on, inside the work area.
namespace PanelPlacement {

// The screen edge the anchor's panel is on: the side of the work area the
// anchor lies beyond (a panel's strip is outside it), else the screen edge
// the anchor is nearest to.
Qt::Edge panelEdge(const QRect &anchor, const QRect &screen, const QRect &available);

// The top-left corner for a window of size at anchor, gap pixels off it;
// screen is the whole screen, available its work area (without panels).
QPoint place(const QRect &anchor, const QSize &size, const QRect &available, const QRect &screen,
             int gap);

} // namespace PanelPlacement
