// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/XdgPaths.h"

#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>

namespace XdgPaths {

// Picks the base folders for settings and state, with the usual folder under the home directory as
// the fallback.
QString configHome()
{
    const QString location =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir::isRelativePath(location) ? QDir::homePath() + QStringLiteral("/.config")
                                          : location;
}

QString stateHome()
{
    const QString location = qEnvironmentVariable("XDG_STATE_HOME");
    // An unset variable reads as empty and falls back like a relative one: "state" gives
    // ~/.local/state, "/srv/state" is kept.
    return location.isEmpty() || QDir::isRelativePath(location)
               ? QDir::homePath() + QStringLiteral("/.local/state")
               : location;
}

void restrictToOwner(const QString &path)
{
    SafeFile::restrictToOwner(path);
}

} // namespace XdgPaths
