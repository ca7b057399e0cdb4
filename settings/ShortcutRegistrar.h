// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/GlobalKeybindPreferences.h"

#include <QString>

class DesktopBinding;

// The program's one global shortcut registration, as the recorder changes it.
class ShortcutRegistrar
{
public:
    virtual ~ShortcutRegistrar() = default;
    // Releases the current registration, if any: the old combination stops at once.
    virtual void clearShortcut() = 0;
    // Registers the combination in place of the current one; presses toggle the editor.
    virtual void registerShortcut(const GlobalKeybindPreferences &record) = 0;
    virtual QString shortcutRoute() const = 0;
    // Where the keys reach Scrivlet only through the desktop's own keyboard
    // settings (GNOME, sway on Wayland): what binds them there; else none.
    virtual DesktopBinding *desktopBinding() const { return nullptr; }
    // The user cleared the shortcut (not a new recording): a binding made in
    // the desktop's settings goes with it.
    virtual void forgetShortcut() {}
};
