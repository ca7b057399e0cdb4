// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/X11Connection.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

// Borrows the X connection that Qt already holds and looks up atoms on it, blocking for each
// answer; the connection stays Qt's, so callers must not close it.
xcb_connection_t *x11Connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

std::uint32_t internAtom(xcb_connection_t *connection, const char *name)
{
    // The 0 is only_if_exists: the server creates an atom nobody has named yet.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}
