// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/RecoveryStore.h"

#include "platform/Logging.h"
#include "platform/XdgPaths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <sys/stat.h>

RecoveryStore::RecoveryStore(QString folder)
    : m_folder(std::move(folder))
{}

QString RecoveryStore::defaultFolder(const QString &bundleId)
{
    return XdgPaths::stateHome() + u'/' + bundleId;
}

QString RecoveryStore::fileFor(qint64 note) const
{
    return m_folder + QStringLiteral("/note-%1.recovery").arg(note);
}

bool RecoveryStore::write(qint64 note, const QString &text)
{
    // Also in memory: if neither the store nor this folder can be written, the
    // next editor of this run still shows the text.
    m_pending.insert(note, text);
    if (QDir().mkpath(m_folder))
        XdgPaths::restrictToOwner(m_folder);
    QSaveFile file(fileFor(note));
    const QByteArray bytes = text.toUtf8();
    bool written = file.open(QIODevice::WriteOnly);
    if (written) {
        ::fchmod(file.handle(), 0600);
        written = file.write(bytes) == bytes.size() && file.commit();
    }
    // Said once for a run of failures; the next pause tries again anyway.
    if (!written && !m_failing)
        qCWarning(lcStore).noquote() << "cannot keep unsaved typing in" << m_folder;
    m_failing = !written;
    return written;
}

void RecoveryStore::clear(qint64 note)
{
    m_pending.remove(note);
    QFile::remove(fileFor(note));
}

QList<qint64> RecoveryStore::load()
{
    static const QRegularExpression name(QStringLiteral("^note-(-?\\d+)\\.recovery$"));
    QList<qint64> notes;
    const QDir dir(m_folder);
    for (const QString &entry : dir.entryList(QDir::Files)) {
        const auto match = name.match(entry);
        if (!match.hasMatch())
            continue;
        QFile file(dir.filePath(entry));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const qint64 note = match.captured(1).toLongLong();
        m_pending.insert(note, QString::fromUtf8(file.readAll()));
        notes.append(note);
    }
    return notes;
}

std::optional<QString> RecoveryStore::pendingText(qint64 note) const
{
    const auto it = m_pending.constFind(note);
    if (it == m_pending.constEnd())
        return std::nullopt;
    return *it;
}
