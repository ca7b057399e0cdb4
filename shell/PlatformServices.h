// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/LoginItems.h"
#include "platform/base/RunningApplications.h"
#include "platform/gui/DesktopBinding.h"
#include "platform/gui/HotKeyCenter.h"
#include "platform/gui/KeyboardMap.h"
#include "platform/gui/StatusItem.h"

#include <memory>

// The platform services the shell runs on; tests hand in fakes.
struct PlatformServices
{
    std::unique_ptr<StatusItem> statusItem;
    std::unique_ptr<HotKeyCenter> hotKeys;
    std::unique_ptr<LoginItems> loginItems;
    RunningApplications *running = nullptr; // not owned: the session bus object
    std::unique_ptr<DesktopBinding> desktopBinding =
        nullptr; // none: the desktop binds nothing for us
    // None: the editors know only what key events say.
    std::unique_ptr<KeyboardMap> keyboardMap = nullptr;
};
