// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include <functional>

class LoginItems;
class Notepad;
class RunningApplications;
class ShortcutRegistrar;

// What the settings panel reaches: the store, the global shortcut's
// registration, start at login, and the installed font families (QFontDatabase unless a
// test gives its own list).
struct SettingsContext
{
    Notepad *notepad = nullptr;
    ShortcutRegistrar *registrar = nullptr;
    LoginItems *loginItems = nullptr;
    RunningApplications *running = nullptr;
    std::function<QStringList()> installedFamilies;
};
