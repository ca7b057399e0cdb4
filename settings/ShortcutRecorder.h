// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/GlobalKeybindPreferences.h"

#include <optional>

class QKeyEvent;

// Turns a key press into a shortcut record.
namespace ShortcutRecorder {
// True for a key that is only a modifier (Shift, Ctrl, Alt, Super, Caps Lock, ...).
bool isModifierKey(int key);
// Whether the combination would take a key that types (a letter, digit,
// punctuation, Space, Return, Tab, BackSpace) away from every program: such
// a key is taken only with Ctrl, Alt or Super held. Function keys, media keys
// and keys with one of those modifiers are taken as they come.
bool wouldTakeTyping(const QKeyEvent &event);
// Whether a modifier the record cannot hold is down: AltGr (ISO_Level3_Shift,
// which X puts on Mod5 or Mod3 and Qt reports as no modifier) or Mode_switch.
// Taken, Ctrl+AltGr+K would be registered as Ctrl+K.
bool holdsModifierNotRecorded(const QKeyEvent &event);
// The key's own characters, as if no modifier were held; a name for keys
// without text ("F5", "Tab", "Space"); empty when the key has no name.
QString charactersIgnoringModifiers(const QKeyEvent &event);
// The combination a press makes.
KeyCombination combination(const QKeyEvent &event);
// The record for a press, as it is stored.
GlobalKeybindPreferences record(const QKeyEvent &event);
} // namespace ShortcutRecorder
