// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ExportDialog.h"

#include "store/NoteExport.h"

#include <QFileDialog>

namespace ExportDialog {

void open(qint64 note, const QString &text)
{
    auto *dialog = new QFileDialog;
    dialog->setObjectName(QStringLiteral("exportDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(NoteExport::proposedFileName(note));
    // The dialog holds the text captured now; later edits do not change the file.
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [text](const QString &path) { (void)NoteExport::exportToFile(path, text); });
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace ExportDialog
