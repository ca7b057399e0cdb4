// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/X11Connection.h"

#include <QGuiApplication>

xcb_connection_t *x11Connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}
