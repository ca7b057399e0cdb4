// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class KeyboardMap;
class LiveScrollCenter;
class Notepad;
class RecoveryStore;

// What an editor reaches: the store, the live-scroll centre, the recovery
// files and the keyboard's layout. What it asks of the shell (pin, menu) it signals.
struct EditorContext
{
    Notepad *notepad = nullptr;
    LiveScrollCenter *liveScroll = nullptr;
    RecoveryStore *recovery = nullptr; // where unsaved typing waits; none in tests that need none
    const KeyboardMap *keyboardMap = nullptr; // none: only what a key event says
};
