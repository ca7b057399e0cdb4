// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QRect>

// Where the panels are on an X screen: the windows the window manager lists
// as docks (_NET_WM_WINDOW_TYPE_DOCK). A panel that hides itself reserves no
// strip, so the work area does not show it; its window does, while shown.
namespace X11Docks {

// Each dock window's rectangle in root window pixels; none without an X
// server or a window manager's client list.
QList<QRect> read();

} // namespace X11Docks
