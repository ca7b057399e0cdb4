// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/XdgPaths.h"

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <unistd.h>

namespace XdgPaths {

QString home()
{
    // With HOME unset or not absolute (a service, a bare su), the account's
    // own folder; never "/" or the working directory.
    const QString value = qEnvironmentVariable("HOME");
    if (!value.isEmpty() && !QDir::isRelativePath(value))
        return QDir::cleanPath(value);
    if (const passwd *entry = ::getpwuid(::getuid()); entry && entry->pw_dir && *entry->pw_dir)
        return QDir::cleanPath(QFile::decodeName(entry->pw_dir));
    return QDir::homePath();
}

namespace {

// An XDG base folder: the variable when it holds an absolute path (a relative
// one is invalid, the base-directory rules say to ignore it), else fallback
// under home().
QString baseFolder(const char *variable, const QString &fallback)
{
    const QString location = qEnvironmentVariable(variable);
    return location.isEmpty() || QDir::isRelativePath(location) ? home() + fallback
                                                                : QDir::cleanPath(location);
}

} // namespace

QString configHome()
{
    return baseFolder("XDG_CONFIG_HOME", QStringLiteral("/.config"));
}

QString stateHome()
{
    return baseFolder("XDG_STATE_HOME", QStringLiteral("/.local/state"));
}

} // namespace XdgPaths
