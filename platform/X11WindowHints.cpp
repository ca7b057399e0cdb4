// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/X11WindowHints.h"

#include "platform/X11Connection.h"

#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

// Marks a window through an X11 property so that taskbars and pagers leave it out. The three atoms
// this takes are looked up by name and kept; prepare() can do that early, and
// skipTaskbarAndPager() does it itself if need be. Without an X11 connection both do nothing.
void X11WindowHints::prepare()
{
    if (xcb_connection_t *connection = x11Connection())
        internAtoms(connection);
}

void X11WindowHints::internAtoms(xcb_connection_t *connection)
{
    if (m_state != XCB_ATOM_NONE)
        return;
    const char *names[] = {"_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR",
                           "_NET_WM_STATE_SKIP_PAGER"};
    xcb_intern_atom_cookie_t cookies[3];
    // Send all three requests before waiting for a reply, so the lookup costs about one round
    // trip, not three.
    for (int i = 0; i < 3; ++i)
        cookies[i] = xcb_intern_atom(connection, 0, uint16_t(strlen(names[i])), names[i]);
    uint32_t *atoms[] = {&m_state, &m_skipTaskbar, &m_skipPager};
    for (int i = 0; i < 3; ++i) {
        // The caller must free an xcb reply. A failed lookup stores XCB_ATOM_NONE.
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection, cookies[i], nullptr), &std::free);
        *atoms[i] = reply ? reply->atom : uint32_t(XCB_ATOM_NONE);
    }
}

void X11WindowHints::skipTaskbarAndPager(QWidget *window)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection || !window)
        return;
    internAtoms(connection);
    if (m_state == XCB_ATOM_NONE)
        return;
    // The window is withdrawn here, so these are all its states for now; Qt
    // adds its own (stays on top) to them as it maps it.
    const xcb_atom_t states[] = {m_skipTaskbar, m_skipPager};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), m_state,
                        XCB_ATOM_ATOM, 32, 2, states);
}
