// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

class DesktopSettings;

// Scrivlet's entry in GNOME's custom keyboard shortcuts, which
// gsd-media-keys runs: a path of ours in media-keys' custom-keybindings
// list with a name, a command and a binding. Other entries of the list are
// never changed. An entry whose keys GNOME uses already elsewhere is kept
// with no binding, so that it takes no keys from what holds them.
class GnomeCustomShortcut final
{
public:
    static constexpr char schema[] = "org.gnome.settings-daemon.plugins.media-keys";
    static constexpr char entrySchema[] =
        "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
    static constexpr char listKey[] = "custom-keybindings";
    static constexpr char path[] =
        "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/scrivlet/";

    enum class Result { Bound, InUse, Failed };

    // command is what the entry runs: this program's toggle command line.
    GnomeCustomShortcut(DesktopSettings &settings, QString command);

    // GNOME's media keys are installed here.
    bool isAvailable() const;
    // Our entry is in GNOME's list.
    bool isAdded() const;
    // The binding GNOME holds for our entry ("<Control><Alt>k"); empty when
    // it holds none or the entry is not added.
    QString binding() const;
    // What else GNOME runs on accelerator: the summary of that key ("Hide
    // all normal windows") or the custom entry's name; empty when nothing.
    QString userOf(const QString &accelerator) const;

    // Adds our entry, or brings it up to date, bound to accelerator; one
    // that GNOME uses elsewhere is said (InUse) and the entry left unbound.
    [[nodiscard]] Result add(const QString &accelerator);
    // Like add, for an entry that is there; nothing where there is none.
    [[nodiscard]] Result update(const QString &accelerator);
    // Takes our entry out of the list and its keys back to their defaults.
    [[nodiscard]] bool remove();
    // changed runs on every change GNOME's list or our entry sees.
    void watch(std::function<void()> changed);

private:
    DesktopSettings &m_settings;
    QString m_command;
};
