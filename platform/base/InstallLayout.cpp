// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/InstallLayout.h"

#include <QDir>
#include <QFileInfo>

namespace InstallLayout {

namespace {

QString firstExisting(const QString &installed, const QString &sideBySide)
{
    return QFileInfo(installed).isExecutable() || !QFileInfo(sideBySide).isExecutable()
               ? QDir::cleanPath(installed)
               : QDir::cleanPath(sideBySide);
}

} // namespace

QString helperPath(const QString &mainProgramDir)
{
    return firstExisting(mainProgramDir + QStringLiteral("/../libexec/scrivlet/scrivlet-helper"),
                         mainProgramDir + QStringLiteral("/scrivlet-helper"));
}

QString mainProgramPath(const QString &helperDir)
{
    return firstExisting(helperDir + QStringLiteral("/../../bin/scrivlet"),
                         helperDir + QStringLiteral("/scrivlet"));
}

} // namespace InstallLayout
