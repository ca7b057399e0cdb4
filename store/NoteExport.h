#pragma once

#include <QString>

// Export of one note's text to a file the user names.
namespace NoteExport {
// "Scrivlet-Note-<n>.txt"
QString proposedFileName(qint64 note);

// UTF-8 without BOM, atomically: an existing file is replaced whole or left alone.
[[nodiscard]] bool writeFile(const QString &path, const QString &text, QString *error = nullptr);

// Opens a non-modal save dialog proposing the file name of note and returns
// at once. On OK the captured text is written; a failure prints the export
// error line; cancelling does nothing.
void exportNote(qint64 note, const QString &text);
} // namespace NoteExport
