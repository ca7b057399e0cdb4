// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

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
} // namespace NoteExport
