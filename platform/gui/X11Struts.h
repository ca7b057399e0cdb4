// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QRect>
#include <QSize>

#include <array>
#include <optional>

// The strips panels reserve on an X screen (_NET_WM_STRUT_PARTIAL, or
// _NET_WM_STRUT, of the windows the window manager lists), for a work area
// per monitor: _NET_WORKAREA is one rectangle for the whole X screen, so a
// panel at the bottom of one monitor takes that strip from every monitor.
namespace X11Struts {

// left, right, top, bottom, then the start and end of each along its edge
// (left_start_y, left_end_y, right_start_y, right_end_y, top_start_x,
// top_end_x, bottom_start_x, bottom_end_x), in root window pixels.
using Strut = std::array<quint32, 12>;

// The struts of every listed client, and the root window's size; nothing
// when there is no X server or no window manager's client list.
struct Reserved
{
    QSize root;
    QList<Strut> struts;
};
[[nodiscard]] std::optional<Reserved> read();

// monitor (root pixels) without the strips that reach into it.
QRect apply(const QRect &monitor, const Reserved &reserved);

} // namespace X11Struts
