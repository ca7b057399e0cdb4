#include "store/NoteExport.h"

#include "platform/Console.h"
#include "platform/Logging.h"

#include <QFileDialog>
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

void exportNote(qint64 note, const QString &text)
{
    auto *dialog = new QFileDialog;
    dialog->setObjectName(QStringLiteral("exportDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(proposedFileName(note));
    // The dialog holds the text captured now; later edits do not change the file.
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [text](const QString &path) {
        QString error;
        if (!writeFile(path, text, &error)) {
            qCWarning(lcExport).noquote() << "export to" << path << "failed:" << error;
            Console::writeLine(QStringLiteral("error occured while trying to export file"));
        }
    });
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace NoteExport
