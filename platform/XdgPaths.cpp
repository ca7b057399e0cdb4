#include "platform/XdgPaths.h"

#include <QDir>
#include <QStandardPaths>

namespace XdgPaths {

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
    return location.isEmpty() || QDir::isRelativePath(location)
               ? QDir::homePath() + QStringLiteral("/.local/state")
               : location;
}

} // namespace XdgPaths
