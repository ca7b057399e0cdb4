// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <optional>

// What the keyboard layout puts on a key, beyond what the key event says.
class KeyboardMap
{
public:
    virtual ~KeyboardMap() = default;

    /** The digit on the key a press came from, typed plain or with Shift in
        the layout group active at the press: the event's native scan code
        and modifiers (the X key code and state). None for a key without one. */
    virtual std::optional<int> digitOnKey(quint32 nativeScanCode,
                                          quint32 nativeModifiers) const = 0;
};
