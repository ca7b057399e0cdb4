// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

struct xcb_connection_t;

// The X server connection Qt's xcb platform uses; null on Wayland and
// offscreen (which answers as X11 without a connection).
xcb_connection_t *x11Connection();

// The atom named name on connection (a round trip); XCB_ATOM_NONE (0) when
// the server does not answer.
std::uint32_t internAtom(xcb_connection_t *connection, const char *name);
