#pragma once

#include <QStringList>

#include <functional>

class Notepad;
class ShortcutRegistrar;

// What the settings panel reaches: the store, the global shortcut's
// registration, and the installed font families (QFontDatabase unless a
// test gives its own list).
struct SettingsContext
{
    Notepad *notepad = nullptr;
    ShortcutRegistrar *registrar = nullptr;
    std::function<QStringList()> installedFamilies;
};
