// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteExport.h"

#include "platform/base/Console.h"
#include "platform/base/Logging.h"
#include "platform/base/SafeFile.h"
#include "store/Utf8.h"

#include <QDir>
#include <QFileInfo>

namespace {

// UTF-8 has no form for half a surrogate pair; it becomes U+FFFD, the sign
// of a character that could not be kept (Qt's own encoder writes "?", which
// reads as a character the user typed).
QByteArray mendedUtf8(const QString &text)
{
    if (std::optional<QByteArray> exact = Utf8::exact(text))
        return *exact;
    QString mended;
    mended.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            mended += c;
            mended += text[++i];
        } else if (c.isSurrogate()) {
            mended += QChar::ReplacementCharacter;
        } else {
            mended += c;
        }
    }
    return mended.toUtf8();
}

} // namespace

namespace NoteExport {

QString proposedFileName(qint64 note)
{
    return QStringLiteral("Scrivlet-Note-") + QString::number(note) + QStringLiteral(".txt");
}

QByteArray bytesOf(const QString &text)
{
    return mendedUtf8(text);
}

bool writeFile(const QString &path, const QString &text, QString *error)
{
    // The user's umask, as any file they save; a link they point at is theirs
    // to follow. Every write is checked: a full disk leaves the old file, not an empty one.
    return SafeFile::write(path, mendedUtf8(text), 0666, SafeFile::Links::Follow, error, true);
}

bool exportToFile(const QString &path, const QString &text, QString *error)
{
    if (writeFile(path, text, error))
        return true;
    qCWarning(lcExport).noquote() << "export to" << path
                                  << "failed:" << (error ? *error : QString());
    Console::writeLine(QStringLiteral("error occured while trying to export file"));
    return false;
}

QList<Failure> exportAll(const QString &folder, const QList<std::pair<qint64, QString>> &notes)
{
    // The folder as the user chose it, links on the way to it included.
    const QString resolved = QFileInfo(folder).canonicalFilePath();
    const QDir dir(resolved.isEmpty() ? folder : resolved);
    QList<Failure> failures;
    for (const auto &[note, text] : notes) {
        const QString name = proposedFileName(note);
        QString error;
        if (SafeFile::write(dir.filePath(name), mendedUtf8(text), 0666, SafeFile::Links::Refuse,
                            &error, true))
            continue;
        qCWarning(lcExport).noquote() << "export to" << dir.filePath(name) << "failed:" << error;
        Console::writeLine(QStringLiteral("error occured while trying to export file"));
        failures.append({name, error});
    }
    return failures;
}

} // namespace NoteExport
