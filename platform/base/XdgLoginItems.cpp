// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/XdgLoginItems.h"

#include "platform/base/Logging.h"
#include "platform/base/SafeFile.h"
#include "platform/base/SessionBus.h"
#include "platform/base/XdgPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

// A string value's escapes (Desktop Entry spec, "Possible value types").
QString escapeString(const QString &value)
{
    QString out;
    for (QChar c : value) {
        switch (c.unicode()) {
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

XdgLoginItems::XdgLoginItems(QString programPath)
    : m_programPath(std::move(programPath))
{
    startProgram = [](const QString &path) {
        QProcess::startDetached(path, {});
    };
    stopProgram = [](const QString &bundleId) {
        (void)SessionBus::call(bundleId, QStringLiteral("Quit")); // none may run: nothing to stop
    };
}

QString XdgLoginItems::entryPath(const QString &bundleId)
{
    return XdgPaths::configHome() + QStringLiteral("/autostart/") + bundleId +
           QStringLiteral(".desktop");
}

QString XdgLoginItems::execQuoted(const QString &argument)
{
    // Quote rules of the Exec key, then the string escapes on top of them;
    // '%' is doubled so that no field code is read into the path.
    QString quoted = QStringLiteral("\"");
    for (QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    quoted.replace(u'%', QStringLiteral("%%"));
    return escapeString(quoted);
}

QString XdgLoginItems::desktopEntry(const QString &programPath)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Scrivlet\n"
                          "Comment=Starts Scrivlet at login\n"
                          "Exec=%1\n"
                          "TryExec=%2\n"
                          "NoDisplay=true\n"
                          "Terminal=false\n"
                          // Start once the panel is there, where the desktop can say so.
                          // No GNOME phase: that is GNOME's default already, and systemd
                          // (Plasma's login) starts no entry that names one.
                          "X-KDE-autostart-phase=2\n"
                          "X-LXQt-Need-Tray=true\n")
        .arg(execQuoted(programPath), escapeString(programPath));
}

bool XdgLoginItems::setEnabled(const QString &bundleId, bool enabled)
{
    const QString path = entryPath(bundleId);
    if (enabled) {
        // The autostart folder is the desktop's, which the user may keep
        // elsewhere through a link; a link in place of our entry is not followed.
        const QString folder = QFileInfo(path).absolutePath();
        (void)SafeFile::makeFolders(folder);
        const QString linkedFolder =
            SafeFile::isLink(folder) ? QFileInfo(folder).canonicalFilePath() : folder;
        if (linkedFolder.isEmpty()) {
            qCWarning(lcLogin).noquote()
                << "cannot write" << path << "- the folder is a link to nothing";
            return false;
        }
        const QString target =
            linkedFolder == folder ? path : linkedFolder + u'/' + QFileInfo(path).fileName();
        QString error;
        if (!SafeFile::write(target, desktopEntry(m_programPath).toUtf8(), 0666,
                             SafeFile::Links::Refuse, &error, true)) {
            qCWarning(lcLogin).noquote() << "cannot write" << path << "-" << error;
            return false;
        }
        if (startProgram)
            startProgram(m_programPath);
        return true;
    }
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        qCWarning(lcLogin).noquote() << "cannot remove" << path;
        return false;
    }
    if (stopProgram)
        stopProgram(bundleId);
    return true;
}

bool XdgLoginItems::updateEarlierEntry(const QString &bundleId)
{
    const QString path = entryPath(bundleId);
    const std::optional<QByteArray> found = SafeFile::read(path, 64 * 1024);
    const QString entry = desktopEntry(m_programPath);
    const QString earlier =
        QString(entry).replace(QStringLiteral("\nX-KDE-autostart-phase=2\n"),
                               QStringLiteral("\nX-GNOME-Autostart-Phase=Applications\n"
                                              "X-KDE-autostart-phase=2\n"));
    if (!found || *found != earlier.toUtf8())
        return false;
    QString error;
    if (!SafeFile::write(path, entry.toUtf8(), 0666, SafeFile::Links::Refuse, &error, true)) {
        qCWarning(lcLogin).noquote() << "cannot write" << path << "anew -" << error;
        return false;
    }
    qCInfo(lcLogin).noquote() << "an earlier build's entry written anew:" << path;
    return true;
}

bool XdgLoginItems::isEnabled(const QString &bundleId) const
{
    // What a link in place of the entry points to was not written by us.
    const QString path = entryPath(bundleId);
    return QFileInfo::exists(path) && !SafeFile::isLink(path);
}
