// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/NoteCommands.h"

#include "platform/base/InstanceLock.h"
#include "platform/base/Logging.h"
#include "platform/base/NoteRequests.h"
#include "platform/base/SessionBus.h"
#include "store/DailyCopies.h"
#include "store/NoteAppend.h"
#include "store/NoteExport.h"
#include "store/Notepad.h"
#include "store/RecoveryStore.h"
#include "store/SqliteFile.h"
#include "store/UserDefaults.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QFileInfo>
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

// The store's own warnings speak for a Scrivlet that goes on running ("kept
// in memory only until Scrivlet quits", "tries again every two seconds"):
// untrue of a command, which says itself what came of its text.
QLoggingCategory::CategoryFilter s_previousFilter = nullptr;
const char *s_storeCategory = nullptr;

void withoutStoreWarnings(QLoggingCategory *category)
{
    if (s_previousFilter)
        s_previousFilter(category);
    if (qstrcmp(category->categoryName(), s_storeCategory) == 0) {
        category->setEnabled(QtWarningMsg, false);
        category->setEnabled(QtCriticalMsg, false);
    }
}

struct StoreWarningsHeld
{
    StoreWarningsHeld()
    {
        // (Named before the filter is in: the filter runs as a category is made.)
        s_storeCategory = lcStore().categoryName();
        s_previousFilter = QLoggingCategory::installFilter(&withoutStoreWarnings);
    }
    ~StoreWarningsHeld() { QLoggingCategory::installFilter(s_previousFilter); }
    StoreWarningsHeld(const StoreWarningsHeld &) = delete;
    StoreWarningsHeld &operator=(const StoreWarningsHeld &) = delete;
};

// A store file there that holds no row: emptied, unless it never held any.
bool holdsNoRow(const QString &path)
{
    const QFileInfo file(path);
    return file.isFile() && !file.isSymLink() && SqliteFile(path).rowsReadWithoutWriting().empty();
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
    std::unique_ptr<UserDefaults> defaults = UserDefaults::readOnlyCopy(m_storePath);
    if (!Notepad(*defaults).notesAreUnreadable() && holdsNoRow(m_storePath)) {
        // An emptied store is restored from its daily copy when Scrivlet
        // starts: the notes are that copy's, not the default texts.
        const QString copy = DailyCopies(m_storePath, m_recoveryFolder).newestUsableCopy();
        if (!copy.isEmpty()) {
            qCWarning(lcShell).noquote()
                << tr("The notes file %1 is empty; the note is read from Scrivlet's copy %2, "
                      "which Scrivlet puts in its place when it starts.")
                       .arg(m_storePath, copy);
            defaults = UserDefaults::readOnlyCopy(copy);
        }
    }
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
    const StoreWarningsHeld held;
    // A damaged or emptied store is restored from its daily copy first, as
    // a start restores it: a text added to a fresh store would make it read
    // as sound, and the copy would never be put back.
    DailyCopies copies(m_storePath, m_recoveryFolder);
    const QString restored = copies.restoreIfDamaged();
    if (!restored.isEmpty())
        qCWarning(lcShell).noquote() << restored;
    if (copies.restoreFailed())
        return failWith(NoteCommandLine::exitFailure,
                        tr("Nothing was added: the notes file %1 is to be restored from "
                           "Scrivlet's copy of it first, and that failed.")
                            .arg(m_storePath));
    UserDefaults defaults(m_storePath);
    Notepad notepad(defaults);
    // What the store went through to open (a damaged file moved aside) is
    // true of the file; what it does on with the notes is said below.
    if (notepad.isPersistent() && !notepad.openingProblem().isEmpty())
        qCWarning(lcShell).noquote() << notepad.openingProblem();
    // So is what it meets under the write (a refused write is said once, below).
    notepad.setProblemHandler([&notepad](const QString &problem) {
        if (notepad.isPersistent() && problem != notepad.writeProblem())
            qCWarning(lcShell).noquote() << problem;
    });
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
    // A store found damaged under the write and not made again goes on in
    // memory, which ends with this command.
    if (!notepad.isPersistent())
        return failWith(NoteCommandLine::exitFailure,
                        tr("Nothing was added to note %1: Scrivlet cannot write its store at %2.")
                            .arg(*note)
                            .arg(m_storePath));
    return 0;
}
