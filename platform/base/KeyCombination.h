// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <Qt>

// A global shortcut in Qt's terms: what the recorder takes from a key press,
// what the hot-key backends register and what the settings window shows.
// Each backend turns it into its own codes; the stored record has its own form.
struct KeyCombination
{
    // Of Ctrl, Alt, Shift and Meta (Super); others play no part.
    Qt::KeyboardModifiers modifiers;
    // The key's own name, as if no modifier were held: "k", "F5", "Space", "Esc".
    QString key;
    // The key's X keycode, which the X11 backend grabs.
    quint32 nativeKeyCode = 0;

    bool operator==(const KeyCombination &other) const
    {
        return modifiers == other.modifiers && key == other.key &&
               nativeKeyCode == other.nativeKeyCode;
    }

    // "Ctrl+Alt+K": the combination as this desktop writes it (Ctrl, Alt,
    // Shift, Super, then the key; a one-letter key upper-cased), what
    // QKeySequence's NativeText gives.
    QString displayName() const;
};
