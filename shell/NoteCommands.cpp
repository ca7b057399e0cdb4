// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/NoteCommands.h"

#include "platform/base/InstanceLock.h"
#include "platform/base/Logging.h"
#include "platform/base/NoteRequests.h"
#include "platform/base/SessionBus.h"
#include "store/NoteAppend.h"
#include "store/NoteExport.h"
#include "store/Notepad.h"
#include "store/RecoveryStore.h"
#include "store/UserDefaults.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QStringDecoder>

namespace {

// An append of 16 MB into an open note takes a while on a slow machine.
constexpr int kRequestTimeoutMs = 60000;

QString tr(const char *text)
{
    return QCoreApplication::translate("NoteCommands", text);
}

int failWith(int exitCode, const QString &message)
{
    qCCritical(lcShell).noquote() << message;
    return exitCode;
}

bool writeAll(std::FILE *out, const QByteArray &bytes)
{
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out) == size_t(bytes.size()) &&
           std::fflush(out) == 0;
}

std::optional<QString> decoded(const QByteArray &utf8)
{
    // A byte-order mark is kept as the character it is.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(utf8);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

NoteCommands::NoteCommands(QString bundleId, QString storePath, QString recoveryFolder)
    : m_bundleId(std::move(bundleId))
    , m_storePath(std::move(storePath))
    , m_recoveryFolder(std::move(recoveryFolder))
{}

std::optional<QByteArray> NoteCommands::textToAppend(const NoteCommandLine &line, std::FILE *in)
{
    QByteArray text;
    if (line.text()) {
        text = line.text()->toUtf8();
    } else {
        // One byte past the bound tells a text at the bound from a bigger one.
        constexpr qint64 chunk = 1024 * 1024;
        while (text.size() <= NoteRequests::maxTextBytes) {
            const qsizetype had = text.size();
            text.resize(had + chunk);
            const size_t got = std::fread(text.data() + had, 1, size_t(chunk), in);
            text.resize(had + qsizetype(got));
            if (got < size_t(chunk))
                break;
        }
        if (std::ferror(in)) {
            failWith(NoteCommandLine::exitFailure,
                     tr("Standard input could not be read; nothing was added."));
            return std::nullopt;
        }
    }
    if (text.size() > NoteRequests::maxTextBytes) {
        failWith(NoteCommandLine::exitFailure,
                 tr("The text is larger than 16 MB (%1 bytes); nothing was added.")
                     .arg(NoteRequests::maxTextBytes));
        return std::nullopt;
    }
    if (!decoded(text)) {
        failWith(NoteCommandLine::exitFailure, tr("The text is not UTF-8; nothing was added."));
        return std::nullopt;
    }
    return text;
}

std::optional<int> NoteCommands::run(const NoteCommandLine &line, std::FILE *in, std::FILE *out)
{
    QByteArray text;
    if (line.command() == NoteCommandLine::Command::Append) {
        const std::optional<QByteArray> given = textToAppend(line, in);
        if (!given)
            return NoteCommandLine::exitFailure;
        text = *given;
    }
    if (const std::optional<int> answered = askRunning(line, text, out))
        return answered;
    switch (line.command()) {
    case NoteCommandLine::Command::Print: return printFromStore(line.note(), out);
    case NoteCommandLine::Command::Append: return appendToStore(line, text, out);
    case NoteCommandLine::Command::Show: {
        // Scrivlet starts here; the note is checked against the store's mode first.
        const std::unique_ptr<UserDefaults> defaults = UserDefaults::readOnlyCopy(m_storePath);
        const Notepad notepad(*defaults);
        const std::optional<qint64> note =
            noteIn(line.note(), notepad.usesFiveNotes(), notepad.currentNote());
        if (!note)
            return NoteCommandLine::exitNoSuchNote;
        m_noteToShow = line.note() == 0 ? 0 : *note;
        return std::nullopt;
    }
    case NoteCommandLine::Command::None: break;
    }
    return NoteCommandLine::exitFailure;
}

std::optional<int> NoteCommands::askRunning(const NoteCommandLine &line, const QByteArray &text,
                                            std::FILE *out)
{
    const uint note = uint(line.note());
    QString method;
    QVariantList arguments{note};
    switch (line.command()) {
    case NoteCommandLine::Command::Print: method = QStringLiteral("Print"); break;
    case NoteCommandLine::Command::Append:
        method = QStringLiteral("Append");
        arguments << text;
        break;
    case NoteCommandLine::Command::Show: method = QStringLiteral("Show"); break;
    case NoteCommandLine::Command::None: return NoteCommandLine::exitFailure;
    }
    const SessionBus::Reply reply =
        SessionBus::request(m_bundleId, method, arguments, kRequestTimeoutMs);
    switch (reply.outcome) {
    case SessionBus::Handover::NoneRunning: return std::nullopt;
    case SessionBus::Handover::NotAnswering:
        return failWith(NoteCommandLine::exitFailure,
                        tr("Scrivlet is running already but does not answer."));
    case SessionBus::Handover::NotScrivlet:
        return failWith(NoteCommandLine::exitFailure,
                        tr("The session bus name %1 is held by a program that is not Scrivlet.")
                            .arg(m_bundleId));
    case SessionBus::Handover::Answered: break;
    }
    if (reply.message.errorName() == QLatin1String(SessionBus::unknownMethodError))
        return failWith(
            NoteCommandLine::exitFailure,
            tr("The Scrivlet that is running is an earlier version, which does not "
               "take this command: quit it (Quit Scrivlet in its icon's menu) and start "
               "Scrivlet again."));
    if (reply.message.type() == QDBusMessage::ErrorMessage) {
        const bool noSuchNote =
            reply.message.errorName() == QLatin1String(SessionBus::noSuchNoteError);
        return failWith(noSuchNote ? NoteCommandLine::exitNoSuchNote : NoteCommandLine::exitFailure,
                        reply.message.errorMessage());
    }
    if (line.command() == NoteCommandLine::Command::Print) {
        const QList<QVariant> values = reply.message.arguments();
        if (values.isEmpty() || !writeAll(out, values.constFirst().toByteArray()))
            return failWith(NoteCommandLine::exitFailure,
                            tr("The note could not be written to standard output."));
    }
    return 0;
}

std::optional<qint64> NoteCommands::noteIn(qint64 note, bool fiveNotes, qint64 current)
{
    const qint64 count = fiveNotes ? 5 : 3;
    if (note > count) {
        failWith(NoteCommandLine::exitNoSuchNote,
                 NoteCommandLine::noSuchNote(QString::number(note), count));
        return std::nullopt;
    }
    return note == 0 ? current : note;
}

int NoteCommands::printFromStore(qint64 note, std::FILE *out)
{
    // Read only: nothing is written to the store or beside it.
    const std::unique_ptr<UserDefaults> defaults = UserDefaults::readOnlyCopy(m_storePath);
    const Notepad notepad(*defaults);
    if (notepad.notesAreUnreadable())
        return failWith(NoteCommandLine::exitFailure,
                        tr("The notes cannot be read: %1").arg(notepad.unreadableReason()));
    const std::optional<qint64> number =
        noteIn(note, notepad.usesFiveNotes(), notepad.currentNote());
    if (!number)
        return NoteCommandLine::exitNoSuchNote;
    // As the note will show: typing an earlier run could not store included.
    RecoveryStore recovery(m_recoveryFolder);
    (void)recovery.load();
    const QString text = recovery.textToShow(*number, notepad.noteText(*number));
    if (!writeAll(out, NoteExport::bytesOf(text)))
        return failWith(NoteCommandLine::exitFailure,
                        tr("The note could not be written to standard output."));
    return 0;
}

int NoteCommands::appendToStore(const NoteCommandLine &line, const QByteArray &text, std::FILE *out)
{
    // The lock keeps a Scrivlet that starts now from reading the note before
    // the text is in (it waits for the lock); one that holds it runs.
    const InstanceLock lock(m_storePath + QStringLiteral(".lock"), lockWaitMs);
    if (lock.state() == InstanceLock::State::HeldByAnother) {
        // Started since the bus was asked: it answers once it is up.
        if (const std::optional<int> answered = askRunning(line, text, out))
            return *answered;
        // The lock does not say whose it is: an append that writes a big
        // text holds it for a while too.
        return failWith(NoteCommandLine::exitFailure,
                        tr("The store %1 is held by another Scrivlet that no session bus "
                           "reaches, or by another append still writing; nothing was added.")
                            .arg(m_storePath));
    }
    UserDefaults defaults(m_storePath);
    Notepad notepad(defaults);
    const std::optional<qint64> note =
        noteIn(line.note(), notepad.usesFiveNotes(), notepad.currentNote());
    if (!note)
        return NoteCommandLine::exitNoSuchNote;
    RecoveryStore recovery(m_recoveryFolder);
    (void)recovery.load();
    QString error;
    if (!NoteAppend::toStore(notepad, &recovery, *note, *decoded(text), &error))
        return failWith(NoteCommandLine::exitFailure,
                        tr("Nothing was added to note %1: %2").arg(*note).arg(error));
    return 0;
}
