// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/X11KeyboardMap.h"

#include "platform/gui/X11Connection.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {
constexpr xcb_keysym_t kDigitZero = 0x30; // XK_0 … XK_9
} // namespace

std::unique_ptr<X11KeyboardMap> X11KeyboardMap::create()
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return nullptr;
    return std::unique_ptr<X11KeyboardMap>(new X11KeyboardMap(connection));
}

X11KeyboardMap::X11KeyboardMap(xcb_connection_t *connection)
    : m_connection(connection)
{}

std::optional<int> X11KeyboardMap::digitOnKey(quint32 nativeScanCode, quint32 nativeModifiers) const
{
    if (nativeScanCode < 8 || nativeScanCode > 255)
        return std::nullopt;
    // XKB puts the event's layout group in bits 13 and 14 of its state. The
    // core mapping holds the first two groups' plain and shifted keysyms in
    // its columns 0 to 3; later groups are not in reach there.
    const quint32 group = (nativeModifiers >> 13) & 0x3;
    if (group > 1)
        return std::nullopt;
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(m_connection);
    if (!symbols)
        return std::nullopt;
    std::optional<int> digit;
    for (int level = 0; level < 2 && !digit; ++level) {
        const xcb_keysym_t keysym = xcb_key_symbols_get_keysym(
            symbols, xcb_keycode_t(nativeScanCode), int(group) * 2 + level);
        if (keysym >= kDigitZero && keysym <= kDigitZero + 9)
            digit = int(keysym - kDigitZero);
    }
    xcb_key_symbols_free(symbols);
    return digit;
}
