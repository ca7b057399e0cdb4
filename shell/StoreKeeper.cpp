// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/StoreKeeper.h"

#include "platform/base/Logging.h"
#include "store/Notepad.h"
#include "store/RecoveryStore.h"

#include <QStringList>

#include <algorithm>

namespace {
constexpr int kRetryDelayMs = 2000;
// A store that keeps refusing (a full disk) is tried less often, down to
// once a minute, so that an idle program does not rewrite the note every
// two seconds for as long as the disk stays full.
constexpr int kLongestRetryDelayMs = 64000;
} // namespace

StoreKeeper::StoreKeeper(Notepad &notepad, std::function<std::optional<qint64>()> openNote,
                         QObject *parent)
    : QObject(parent)
    , m_notepad(notepad)
    , m_openNote(std::move(openNote))
{
    // Another program held the store file at start: try again until it lets go.
    m_fileWaitTimer.setInterval(kRetryDelayMs);
    connect(&m_fileWaitTimer, &QTimer::timeout, this, &StoreKeeper::retryOpeningStore);
    if (m_notepad.isWaitingForFile())
        m_fileWaitTimer.start();
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(kRetryDelayMs);
    connect(&m_retryTimer, &QTimer::timeout, this, &StoreKeeper::storeUnsavedNotes);
}

void StoreKeeper::setRecoveryStore(RecoveryStore *recovery)
{
    m_recovery = recovery;
    // Typing kept from an earlier run is judged against the notes once they are read.
    if (!m_notepad.isWaitingForFile())
        reportRecoveredTyping();
}

void StoreKeeper::reportRecoveredTyping()
{
    if (!m_recovery)
        return;
    QStringList recovered;
    QStringList besideOlder;
    for (qint64 note : m_recovery->load()) {
        const QString stored = m_notepad.noteText(note);
        if (m_recovery->recoveredText(note, stored) == stored)
            m_recovery->clear(note); // it was stored after all
        else if (m_recovery->typedOver(note, stored))
            recovered << QString::number(note);
        else
            besideOlder << QString::number(note);
    }
    QStringList said;
    if (!recovered.isEmpty()) {
        said << tr("Scrivlet ended before storing what was typed last in note %1 - the editor "
                   "shows that text, and stores it when it closes.")
                    .arg(recovered.join(QStringLiteral(", ")));
    }
    if (!besideOlder.isEmpty()) {
        said << tr("Scrivlet ended before storing what was typed in note %1, over an earlier "
                   "version of it. The note keeps its stored text and shows the typing below "
                   "a marker line, to keep what you need.")
                    .arg(besideOlder.join(QStringLiteral(", ")));
    }
    for (const QString &text : std::as_const(said)) {
        qCWarning(lcShell).noquote() << text;
        emit tell(text);
    }
}

void StoreKeeper::retryOpeningStore()
{
    if (!m_notepad.retryOpening())
        return; // still held; the timer tries again
    m_fileWaitTimer.stop();
    if (!m_notepad.openingProblem().isEmpty())
        emit tell(m_notepad.openingProblem());
    else
        emit tell(tr("The notes file can be read again; your notes are shown."));
    emit storeOpened();
    reportRecoveredTyping();
}

void StoreKeeper::retryUnsavedNotesLater()
{
    if (m_recovery && !m_notepad.writeProblem().isEmpty() && !m_retryTimer.isActive())
        m_retryTimer.start();
}

void StoreKeeper::storeUnsavedNotes()
{
    if (!m_recovery || !m_notepad.isPersistent())
        return;
    // The store tries what a lock holds up itself, and tells when it is in.
    if (m_notepad.hasDeferredWrites())
        return;
    const std::optional<qint64> open = m_openNote();
    bool waiting = false;
    for (qint64 note = RecoveryStore::firstNote; note <= RecoveryStore::lastNote; ++note) {
        if (!m_recovery->hasPending(note) || open == note)
            continue; // nothing waits, or its editor stores it itself
        const QString stored = m_notepad.noteText(note);
        const auto text = m_recovery->recoveredText(note, stored);
        // Stored after all (writes a lock held up), maybe replaced since by
        // a write queued after it (a restore), which kept it as a version.
        if (text == stored || (text && !m_recovery->typedOver(note, stored) &&
                               m_notepad.versions().isLastReplaced(note, *text))) {
            m_recovery->clear(note);
            continue;
        }
        // Only typing over the text stored now may take its place.
        if (!text || !m_recovery->typedOver(note, stored))
            continue;
        if (m_notepad.saveNoteText(note, *text))
            m_recovery->clear(note);
        else
            waiting = true;
    }
    if (waiting)
        m_retryTimer.start(std::min(m_retryTimer.interval() * 2, kLongestRetryDelayMs));
    else
        m_retryTimer.setInterval(kRetryDelayMs);
}
