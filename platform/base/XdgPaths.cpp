// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/XdgPaths.h"

#include "platform/base/Logging.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace XdgPaths {

namespace {

// Where a folder that cannot be reached is said to be: nothing can be made
// there, not even by root, so no store or file is made in its stead.
constexpr char kUnreachable[] = "/proc/self/fd/-1";

QString escaped(const QByteArray &bytes)
{
    QString out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += byte >= 0x20 && byte < 0x7f ? QString(QChar(byte))
                                           : QStringLiteral("\\x%1").arg(byte, 2, 16, QChar(u'0'));
    }
    return out;
}

// A folder named by bytes that are not UTF-8 would be another folder to Qt
// (each bad byte a U+FFFD): it is made as named if missing (0700, as the
// base-directory rules ask), held open for the run, and reached through
// this process's descriptor for it.
QString reachedByBytes(const QByteArray &bytes, const char *origin)
{
    static QHash<QByteArray, QString> reached; // one descriptor per folder, for the run
    if (const auto it = reached.constFind(bytes); it != reached.cend())
        return *it;
    for (qsizetype slash = bytes.indexOf('/', 1); slash > 0; slash = bytes.indexOf('/', slash + 1))
        (void)::mkdir(bytes.left(slash).constData(), 0700);
    (void)::mkdir(bytes.constData(), 0700);
    const int fd = ::open(bytes.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    QString path = QString::fromLatin1(kUnreachable);
    if (fd < 0) {
        qCCritical(lcStore).noquote()
            << QStringLiteral("%1 (%2) cannot be used: %3. Nothing is read or written there.")
                   .arg(QLatin1String(origin), escaped(bytes),
                        QString::fromLocal8Bit(std::strerror(errno)));
    } else {
        path = QStringLiteral("/proc/self/fd/%1").arg(fd);
        qCInfo(lcStore).noquote() << origin << "is not UTF-8; reached as" << path;
    }
    reached.insert(bytes, path);
    return path;
}

// The folder the bytes name, as a path Qt keeps as it is.
QString folderOf(const QByteArray &bytes, const char *origin)
{
    const QString decoded = QString::fromUtf8(bytes);
    if (decoded.toUtf8() == bytes)
        return QDir::cleanPath(decoded);
    return reachedByBytes(bytes, origin);
}

} // namespace

QString home()
{
    // With HOME unset or not absolute (a service, a bare su), the account's
    // own folder; never "/" or the working directory.
    const QByteArray value = qgetenv("HOME");
    if (value.startsWith('/'))
        return folderOf(value, "HOME");
    if (const passwd *entry = ::getpwuid(::getuid()); entry && entry->pw_dir && *entry->pw_dir)
        return folderOf(QByteArray(entry->pw_dir), "The home folder of the account");
    return QDir::homePath();
}

namespace {

// An XDG base folder: the variable when it holds an absolute path (a relative
// one is invalid, the base-directory rules say to ignore it), else fallback
// under home().
QString baseFolder(const char *variable, const QString &fallback)
{
    const QByteArray location = qgetenv(variable);
    return location.startsWith('/') ? folderOf(location, variable) : home() + fallback;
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
