// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/X11WindowHints.h"

#include "platform/gui/X11Connection.h"

#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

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
    for (int i = 0; i < 3; ++i)
        cookies[i] = xcb_intern_atom(connection, 0, uint16_t(strlen(names[i])), names[i]);
    uint32_t *atoms[] = {&m_state, &m_skipTaskbar, &m_skipPager};
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection, cookies[i], nullptr), &std::free);
        *atoms[i] = reply ? reply->atom : uint32_t(XCB_ATOM_NONE);
    }
}

namespace {

// Ids are tokens of a few dozen characters; anything else is no id of a launch.
bool isPlainId(const QByteArray &id)
{
    return !id.isEmpty() && id.size() <= 256 && std::all_of(id.begin(), id.end(), [](char c) {
        return c > ' ' && c < 0x7f && c != '"' && c != '\\';
    });
}

} // namespace

void X11WindowHints::activateForLaunch(QWidget *window, const QByteArray &startupId)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection || !window || !isPlainId(startupId))
        return;
    const auto id = xcb_window_t(window->winId());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id,
                        internAtom(connection, "_NET_STARTUP_ID"),
                        internAtom(connection, "UTF8_STRING"), 8, uint32_t(startupId.size()),
                        startupId.constData());
    // The startup notification protocol: "remove: ID=…" with its NUL, in
    // pieces of 20 bytes to the root window, the first as _BEGIN.
    const QByteArray message = QByteArrayLiteral("remove: ID=") + startupId + '\0';
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_atom_t begin = internAtom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = internAtom(connection, "_NET_STARTUP_INFO");
    for (qsizetype at = 0; screen && at < message.size(); at += 20) {
        xcb_client_message_event_t event = {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = id;
        event.type = at == 0 ? begin : more;
        memcpy(event.data.data8, message.constData() + at,
               size_t(qMin<qsizetype>(20, message.size() - at)));
        xcb_send_event(connection, 0, screen->root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char *>(&event));
    }
    xcb_flush(connection);
    window->activateWindow();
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
