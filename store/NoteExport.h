// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <utility>

// Export of one note's text to a file the user names.
namespace NoteExport {
// "Scrivlet-Note-<n>.txt"
QString proposedFileName(qint64 note);

// The text's UTF-8; half of a surrogate pair, which UTF-8 cannot hold, as U+FFFD.
QByteArray bytesOf(const QString &text);

// UTF-8 without BOM, atomically: an existing file is replaced whole or left alone.
[[nodiscard]] bool writeFile(const QString &path, const QString &text, QString *error = nullptr);

// writeFile(), and the export's console line when it fails.
[[nodiscard]] bool exportToFile(const QString &path, const QString &text, QString *error);
// Each note as proposedFileName() in folder, as writeFile() writes one, but
// never through a link in place of one of those names (they are ours, not
// the user's). The files that could not be written, with why, in order; a
// failed one is left as it was (or absent), never empty or cut short.
struct Failure
{
    QString fileName;
    QString error;
};
QList<Failure> exportAll(const QString &folder, const QList<std::pair<qint64, QString>> &notes);
} // namespace NoteExport
