// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteExport.h"

#include "platform/Console.h"
#include "platform/Logging.h"

#include <QSaveFile>

namespace NoteExport {

QString proposedFileName(qint64 note)
{
    return QStringLiteral("Scrivlet-Note-") + QString::number(note) + QStringLiteral(".txt");
}

bool writeFile(const QString &path, const QString &text, QString *error)
{
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    const bool ok =
        file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

bool exportToFile(const QString &path, const QString &text)
{
    QString error;
    if (writeFile(path, text, &error))
        return true;
    qCWarning(lcExport).noquote() << "export to" << path << "failed:" << error;
    Console::writeLine(QStringLiteral("error occured while trying to export file"));
    return false;
}

} // namespace NoteExport
