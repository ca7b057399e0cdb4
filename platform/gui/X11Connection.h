// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct xcb_connection_t;

// The X server connection Qt's xcb platform uses; null on Wayland and
// offscreen (which answers as X11 without a connection).
xcb_connection_t *x11Connection();
