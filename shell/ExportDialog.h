// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The save dialog half of the export; the bytes are written by NoteExport.
namespace ExportDialog {
// Opens a non-modal save dialog proposing the file name of note and returns
// at once. On OK the captured text is written; a failure prints the export
// error line; cancelling does nothing.
void open(qint64 note, const QString &text);
} // namespace ExportDialog
