// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/gui/KeyboardMap.h"

#include <memory>

struct xcb_connection_t;

// The X server's keyboard mapping, read at each question: a layout changed
// meanwhile (setxkbmap, the desktop's settings) is answered as it is now.
class X11KeyboardMap final : public KeyboardMap
{
public:
    // Null without an X connection (Wayland, offscreen).
    static std::unique_ptr<X11KeyboardMap> create();

    std::optional<int> digitOnKey(quint32 nativeScanCode, quint32 nativeModifiers) const override;

private:
    explicit X11KeyboardMap(xcb_connection_t *connection);

    xcb_connection_t *m_connection;
};
