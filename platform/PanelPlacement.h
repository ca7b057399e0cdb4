// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where something that hangs off a panel icon goes: on the side of the icon
// away from the screen edge its panel sits on, inside the work area.
namespace PanelPlacement {

// The screen edge anchor is nearest to: the edge its panel is on.
Qt::Edge panelEdge(const QRect &anchor, const QRect &screen);

// The top-left corner for a window of size at anchor, gap pixels off it;
// screen is the whole screen, available its work area (without panels).
QPoint place(const QRect &anchor, const QSize &size, const QRect &available, const QRect &screen,
             int gap);

} // namespace PanelPlacement
