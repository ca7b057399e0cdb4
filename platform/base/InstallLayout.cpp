// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/InstallLayout.h"

#include "BuildConfig.h"

#include <QDir>
#include <QFileInfo>

namespace InstallLayout {

namespace {

// The one built beside it (the build tree) first, else the installed
// layout: an installed Scrivlet where that layout would look from a build
// tree (/tmp/x/../../bin/scrivlet is /bin/scrivlet) is not its pair.
// present: what makes a path count (a program must be executable; a
// packaged module is not, as Debian installs shared objects).
QString firstExisting(const QString &installed, const QString &sideBySide,
                      bool (QFileInfo::*present)() const = &QFileInfo::isExecutable)
{
    return (QFileInfo(sideBySide).*present)() ? QDir::cleanPath(sideBySide)
                                              : QDir::cleanPath(installed);
}

} // namespace

QString helperPath(const QString &mainProgramDir)
{
    const QString name = QStringLiteral("/scrivlet-helper");
    return firstExisting(mainProgramDir + u'/' + QLatin1String(BuildConfig::helperDirFromBinDir) +
                             name,
                         mainProgramDir + name);
}

QString mainProgramPath(const QString &helperDir)
{
    const QString name = QStringLiteral("/scrivlet");
    return firstExisting(helperDir + u'/' + QLatin1String(BuildConfig::binDirFromHelperDir) + name,
                         helperDir + name);
}

QString gsettingsModulePath(const QString &mainProgramDir)
{
    const QString name = QStringLiteral("/scrivlet-gsettings.so");
    return firstExisting(mainProgramDir + u'/' + QLatin1String(BuildConfig::moduleDirFromBinDir) +
                             name,
                         mainProgramDir + name, &QFileInfo::isFile);
}

} // namespace InstallLayout
