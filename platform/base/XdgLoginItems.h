// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/LoginItems.h"

#include <functional>

// Start at login through an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/<id>.desktop. Like the platform call it stands
// for, a successful change also starts (or stops) the program now.
class XdgLoginItems final : public LoginItems
{
public:
    // programPath: the absolute path of the program the entry starts.
    explicit XdgLoginItems(QString programPath);

    bool setEnabled(const QString &bundleId, bool enabled) override;
    bool isEnabled(const QString &bundleId) const override;
    // Writes the entry anew where it is exactly as earlier builds wrote it
    // for this program, which named a GNOME startup phase: systemd's
    // generator (Plasma's login) starts no entry that names one. An entry
    // changed since (by the user, by a desktop's settings) is left as it is.
    // True when it was written anew.
    bool updateEarlierEntry(const QString &bundleId);

    static QString entryPath(const QString &bundleId);
    static QString desktopEntry(const QString &programPath);
    // One argument quoted for an Exec key, string escapes included.
    static QString execQuoted(const QString &argument);

    // Run after a change took effect (tests replace them).
    std::function<void(const QString &programPath)> startProgram;
    std::function<void(const QString &bundleId)> stopProgram;

private:
    QString m_programPath;
};
