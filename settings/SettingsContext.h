#pragma once

#include <QStringList>

#include <functional>

class Notepad;

// What the settings panel reaches: the store, and the installed font
// families (QFontDatabase unless a test gives its own list).
struct SettingsContext
{
    Notepad *notepad = nullptr;
    std::function<QStringList()> installedFamilies;
};
