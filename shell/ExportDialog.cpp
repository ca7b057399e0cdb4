// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ExportDialog.h"

#include "platform/XdgPaths.h"
#include "store/NoteExport.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>

namespace ExportDialog {

void open(qint64 note, const QString &text)
{
    auto *dialog = new QFileDialog;
    dialog->setObjectName(QStringLiteral("exportDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters({QObject::tr("Text files (*.txt)"), QObject::tr("All files (*)")});
    // The user's Documents folder (XDG user dirs), else home; never the
    // folder Scrivlet happened to be started in.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    dialog->setDirectory(!documents.isEmpty() && QFileInfo(documents).isDir() ? documents
                                                                              : XdgPaths::home());
    dialog->selectFile(NoteExport::proposedFileName(note));
    // The dialog holds the text captured now; later edits do not change the file.
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [text](const QString &path) {
        QString error;
        if (NoteExport::exportToFile(path, text, &error))
            return;
        // Said where the user looks, not only on the console.
        auto *box = new QMessageBox(QMessageBox::Warning, QObject::tr("Export failed"),
                                    QObject::tr("The note could not be exported to %1.")
                                        .arg(QDir::toNativeSeparators(path)),
                                    QMessageBox::Ok);
        box->setObjectName(QStringLiteral("exportFailed"));
        box->setInformativeText(error);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    });
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace ExportDialog
