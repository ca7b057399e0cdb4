// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// Window manager hints Qt has no flag for (X11 only; elsewhere nothing).
namespace X11WindowHints {

// No taskbar button and no pager entry for window (a panel's note, not a
// window of its own). Call before each show: the window manager drops the
// state of a withdrawn window, and Qt keeps what is set before it maps.
void skipTaskbarAndPager(QWidget *window);

} // namespace X11WindowHints
