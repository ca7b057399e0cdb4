// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/NoteEdit.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <sys/types.h>

// Typing that is not stored yet, kept outside the store in
// $XDG_STATE_HOME/<bundle id>/ (one file per note, 0600) so that a crash or
// power cut loses at most the last moment of it.
//
// A file is a journal of edits against what they were typed over: a header
// with the length and CRC-32 of the note's stored text when its editor
// loaded it, then one record per edit (where, how much removed, the text
// inserted), each with a BLAKE2b chained from the header through every
// record before it. Typing appends its records and syncs once, whatever the
// note's size; the file is made afresh (atomically) only when a journal
// starts. A record cut short or torn at the end is not used (the records
// before it are); a record that fails its check with more after it, an
// empty file or one of no note makes the whole file not count. Edits are
// replayed only over the text they were typed over; otherwise the stored
// note is shown with the typing below it, so that no path replaces a stored
// note with text not derived from it.
class RecoveryStore final
{
public:
    // Above this a file is not read (and not written): far past any note typed.
    static constexpr qint64 maxFileBytes = 256 * 1024 * 1024;
    static constexpr qint64 firstNote = 1;
    static constexpr qint64 lastNote = 5;

    // $XDG_STATE_HOME/<bundleId>, or ~/.local/state/<bundleId>
    static QString defaultFolder(const QString &bundleId);

    explicit RecoveryStore(QString folder);
    ~RecoveryStore();
    RecoveryStore(const RecoveryStore &) = delete;
    RecoveryStore &operator=(const RecoveryStore &) = delete;

    // Keeps text, typed over base (the note's stored text when its editor
    // loaded it), as the note's unsaved typing, on disk and for this run: a
    // fresh journal holding the whole text.
    [[nodiscard]] bool write(qint64 note, const QString &text, const QString &base);
    // Adds edits made to the note's text, typed over base, to its journal:
    // appended and synced when the journal is over this base already, else a
    // fresh journal of every edit over base kept this run.
    [[nodiscard]] bool append(qint64 note, const QList<NoteEdit> &edits, const QString &base);
    // The note was stored: its recovery text has done its job.
    void clear(qint64 note);
    // Fingerprints base, an editor's new base, now: when the editor takes it
    // (a note shown, a close stored), not in the first second of typing,
    // where a 20 MB base cost more than all the keys after it.
    void takeBase(const QString &base) { (void)baseHashOf(base); }

    // Told once a run, as typing first cannot be kept (a folder that cannot
    // be written, a full disk): a crash before the note is stored would lose
    // it, which the user would otherwise not learn before it happens.
    void setProblemHandler(std::function<void(const QString &)> handler)
    {
        m_problemHandler = std::move(handler);
    }

    // Reads what an earlier run left behind; returns the notes found. Files
    // of notes that do not exist are removed; damaged ones are left alone.
    QList<qint64> load();
    bool hasPending(qint64 note) const { return m_pending.contains(note); }
    // The note's pending typing where it stands without the stored text
    // (kept this run, or a journal of the whole text); else nothing.
    std::optional<QString> pendingText(qint64 note) const;
    // The pending typing: pendingText(), or the journal replayed over stored
    // when it was typed over it; nothing otherwise.
    std::optional<QString> recoveredText(qint64 note, const QString &stored) const;
    // Whether the note's pending typing was typed over stored (the text the
    // store holds now), and so may stand in its place.
    bool typedOver(qint64 note, const QString &stored) const;
    // What an editor of note shows, stored being the note's stored text: the
    // typing when typed over stored; else stored with the typing below a
    // marker line; stored alone when nothing waits.
    QString textToShow(qint64 note, const QString &stored) const;

    QString folder() const { return m_folder; }
    QString fileFor(qint64 note) const;

    // The line above recovered typing that was typed over another text.
    static QString markerLine();

private:
    struct Pending
    {
        std::optional<QString> base; // held this run; a file read back has only its hash
        qint64 baseLength = -1;      // -1: unknown (a file of an older version)
        QByteArray baseHash;         // "crc32:…" (or "blake2b:…" from a file of version 1)
        QList<NoteEdit> edits;
        // Whether the edits stand without the base (the first replaces all of it).
        bool whole() const;
        // The text the edits make, when it can be had without the stored text.
        std::optional<QString> text() const;
    };
    // A journal this run appends to.
    struct Journal
    {
        int fd = -1;
        dev_t device = 0;
        ino_t inode = 0;
        qint64 size = 0;
        QByteArray chain; // the check of the last record
    };
    static QByteArray hashOf(const QString &text);
    static QByteArray fingerprintOf(const QString &text);
    QByteArray baseHashOf(const QString &base);
    static QByteArray header(qint64 baseLength, const QByteArray &baseHash);
    // The records of edits, each checked with the one before (chain, updated).
    static QByteArray records(const QList<NoteEdit> &edits, QByteArray *chain);
    [[nodiscard]] static std::optional<Pending> decode(const QByteArray &bytes);
    // Writes the note's whole journal afresh and keeps it open to append to.
    [[nodiscard]] bool startJournal(qint64 note, const Pending &pending, QString *error);
    [[nodiscard]] bool appendToJournal(qint64 note, const QList<NoteEdit> &edits, QString *error);
    void closeJournal(qint64 note);
    [[nodiscard]] bool usableFolder(QString *error);
    [[nodiscard]] bool noteResult(bool written, const QString &error);

    QString m_folder;
    QHash<qint64, Pending> m_pending;
    QHash<qint64, Journal> m_journals;
    QString m_hashedBase; // the last base hashed, and its hash
    QByteArray m_hashedBaseHash;
    bool m_failing = false;
    std::function<void(const QString &)> m_problemHandler;
    bool m_told = false;
};
