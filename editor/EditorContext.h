#pragma once

#include <QMenu>
#include <QPointer>

class LiveScrollCenter;
class Notepad;
class Popover;
class RecoveryStore;
class StatusItem;

// What an editor may reach of the shell: the store, the popover it pins or
// closes, and the status item and menu its menu button pops up.
struct EditorContext
{
    Notepad *notepad = nullptr;
    Popover *popover = nullptr;
    StatusItem *statusItem = nullptr;
    QPointer<QMenu> contextMenu;
    LiveScrollCenter *liveScroll = nullptr;
    RecoveryStore *recovery = nullptr; // where unsaved typing waits; none in tests that need none
};
