// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <cstdint>

class QWidget;
struct xcb_connection_t;

// Window manager hints Qt has no flag for (X11 only; elsewhere nothing).
class X11WindowHints final
{
public:
    // No taskbar button and no pager entry for window (a panel's note, not a
    // window of its own). Call before each show: the window manager drops the
    // state of a withdrawn window, and Qt adds its own to what is set before it
    // maps. Costs a round trip to the X server the first time only, unless
    // prepare() has made it.
    void skipTaskbarAndPager(QWidget *window);
    // Interns the atoms now, off a showing's way.
    void prepare();
    // Lets the shown window take the keyboard for the launch startupId names
    // (the desktop ran `scrivlet --toggle` with it): as the window's
    // _NET_STARTUP_ID, which the window manager (mutter, KWin) takes as the
    // user's request at the time of the key press; then the launch is said
    // complete. An id that is not plain printable ASCII is ignored.
    static void activateForLaunch(QWidget *window, const QByteArray &startupId);

private:
    void internAtoms(xcb_connection_t *connection);

    // The atoms, interned once.
    uint32_t m_state = 0;
    uint32_t m_skipTaskbar = 0;
    uint32_t m_skipPager = 0;
};
