// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <utility>

// The save dialog half of the export; the bytes are written by NoteExport.
namespace ExportDialog {
// Opens a non-modal save dialog proposing the file name of note and returns
// at once. On OK the captured text is written; a failure prints the export
// error line; cancelling does nothing.
void open(qint64 note, const QString &text);
// Opens a non-modal folder dialog and returns at once. On OK each captured
// note is written there as Scrivlet-Note-<n>.txt, after the user agreed to
// replace the files of those names already there; a failure names the files.
void openAll(const QList<std::pair<qint64, QString>> &notes);
} // namespace ExportDialog
