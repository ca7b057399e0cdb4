// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// A combination (Qt's modifiers and key) written as each desktop's own
// keyboard settings write it. Ctrl is Qt::ControlModifier, Super is
// Qt::MetaModifier. An empty result: the desktop has no name for the key.
namespace DesktopKeyNames {
// The key's xkb keysym name: "k", "F5", "space", "comma", "U00E4", "dead_circumflex".
QString keysymName(int key);
// The key a recorded key name stands for ("k", "F5", "Space", "dead_circumflex");
// 0 for none.
int keyOfRecordedName(const QString &name);
// GNOME's accelerator syntax (gsd-media-keys, mutter): "<Control><Alt>k".
QString gnomeAccelerator(Qt::KeyboardModifiers modifiers, int key);
// sway's bindsym syntax: "Ctrl+Mod1+k" (Mod1 is Alt, Mod4 is Super).
QString swayCombination(Qt::KeyboardModifiers modifiers, int key);
// An accelerator as GNOME stores it ("<Primary><Alt>K", "<Ctrl><Mod1>k"),
// in one form per combination, so that two spellings of the same keys
// compare equal; empty for none ("", "disabled").
QString canonicalGnomeAccelerator(const QString &accelerator);
} // namespace DesktopKeyNames
