// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ExportDialog.h"

#include "platform/base/XdgPaths.h"
#include "store/NoteExport.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>

namespace {

// Asks where to export one note or all of them, passes the texts to NoteExport and reports what
// failed. Both dialogs start in startFolder, are shown without blocking and delete themselves when
// closed, so the work happens in handlers that own copies of the texts. openAll checks the chosen
// folder for files of the same names first and reaches writeAll directly or through a question;
// open writes its single file straight from the handler.
QString startFolder()
{
    // The user's Documents folder (XDG user dirs), else home; never the
    // folder Scrivlet happened to be started in.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : XdgPaths::home();
}

// Stays silent on success. Failures are gathered into one box: the file names go into the main
// sentence, the reasons below it, one to a line.
void writeAll(const QString &folder, const QList<std::pair<qint64, QString>> &notes)
{
    const QList<NoteExport::Failure> failures = NoteExport::exportAll(folder, notes);
    if (failures.isEmpty())
        return;
    QStringList names;
    QStringList reasons;
    for (const NoteExport::Failure &failure : failures) {
        names << failure.fileName;
        reasons << failure.fileName + QStringLiteral(": ") + failure.error;
    }
    // Said as it is when no note went out (a full disk, a folder gone).
    const QString said = failures.size() < notes.size()
                             ? QObject::tr("Not exported to %1: %2. The other notes were exported.")
                             : QObject::tr("Not exported to %1: %2. No note was exported.");
    // With 3 notes, 1 failure gives the sentence that the others were exported, 3 failures the one
    // that none was. Both values go into a single arg() call, so a "%2" within the folder's name
    // is not taken for a placeholder.
    auto *box = new QMessageBox(
        QMessageBox::Warning, QObject::tr("Export failed"),
        said.arg(QDir::toNativeSeparators(folder), names.join(QStringLiteral(", "))),
        QMessageBox::Ok);
    box->setObjectName(QStringLiteral("exportFailed"));
    box->setInformativeText(reasons.join(u'\n'));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

} // namespace

namespace ExportDialog {

void openAll(const QList<std::pair<qint64, QString>> &notes)
{
    auto *dialog = new QFileDialog;
    dialog->setObjectName(QStringLiteral("exportAllDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QObject::tr("Export All Notes to a Folder"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    // The start folder is only a proposal; the handler works with the folder the user ends up
    // choosing.
    dialog->setDirectory(startFolder());
    // The dialog holds the texts captured now; later edits do not change the files.
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [notes](const QString &folder) {
        // All names are checked before anything is written, so answering No leaves the folder as
        // it was, without half of the notes exported. The check is only as good as the names:
        // proposedFileName has to give the ones exportAll writes.
        QStringList existing;
        for (const auto &note : notes) {
            const QString name = NoteExport::proposedFileName(note.first);
            if (QFileInfo(QDir(folder).filePath(name)).exists())
                existing << name;
        }
        if (existing.isEmpty()) {
            writeAll(folder, notes);
            return;
        }
        // As the save dialog asks before it replaces a file.
        auto *ask = new QMessageBox(
            QMessageBox::Warning, QObject::tr("Export All Notes"),
            (existing.size() == 1
                 ? QObject::tr("%1 already exists in %2.\nDo you want to replace it?")
                 : QObject::tr("%1 already exist in %2.\nDo you want to replace them?"))
                .arg(existing.join(QStringLiteral(", ")), QDir::toNativeSeparators(folder)),
            QMessageBox::Yes | QMessageBox::No);
        ask->setObjectName(QStringLiteral("exportAllReplace"));
        // Pressing Enter without reading must not replace files, so No is the default.
        ask->setDefaultButton(QMessageBox::No);
        ask->setAttribute(Qt::WA_DeleteOnClose);
        // The answer comes after this handler has returned and the folder dialog may be deleted,
        // hence the copies of notes and folder in the capture.
        QObject::connect(ask, &QMessageBox::finished, ask, [notes, folder](int result) {
            // Any other result, closing the box included, writes nothing.
            if (result == QMessageBox::Yes)
                writeAll(folder, notes);
        });
        ask->show();
    });
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void open(qint64 note, const QString &text)
{
    auto *dialog = new QFileDialog;
    dialog->setObjectName(QStringLiteral("exportDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // In this mode QFileDialog itself asks before an existing file is replaced, so unlike openAll
    // the handler has no question of its own.
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // Allows a name that does not exist yet, as the proposed one usually does not.
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters({QObject::tr("Text files (*.txt)"), QObject::tr("All files (*)")});
    // Set before selectFile, so that the bare proposed name is taken relative to this folder.
    dialog->setDirectory(startFolder());
    dialog->selectFile(NoteExport::proposedFileName(note));
    // The dialog holds the text captured now; later edits do not change the file.
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [text](const QString &path) {
        // Filled in by exportToFile and shown as the box's informative text when the export fails.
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
