// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// Typing that is not stored yet, kept outside the store in
// $XDG_STATE_HOME/<bundle id>/ (one file per note, written atomically, 0600)
// so that a crash or power cut loses at most the last moment of it.
//
// Each file records what it was typed over (the length and BLAKE2b of the
// note's stored text when its editor loaded it) and its own length and
// BLAKE2b. A file that is cut short, empty or of no note is never used, and
// recovered typing replaces a note only when it was typed over the text now
// stored; otherwise the stored note is shown with the typing below it, so
// that no path replaces a stored note with text not derived from it.
class RecoveryStore final
{
public:
    // Above this a file is not read (and not written): far past any note typed.
    static constexpr qint64 maxFileBytes = 256 * 1024 * 1024;
    static constexpr qint64 firstNote = 1;
    static constexpr qint64 lastNote = 5;

    explicit RecoveryStore(QString folder);

    // $XDG_STATE_HOME/<bundleId>, or ~/.local/state/<bundleId>
    static QString defaultFolder(const QString &bundleId);

    // Keeps text, typed over base (the note's stored text when its editor
    // loaded it), as the note's unsaved typing, on disk and for this run.
    [[nodiscard]] bool write(qint64 note, const QString &text, const QString &base);
    // The note was stored: its recovery text has done its job.
    void clear(qint64 note);

    // Reads what an earlier run left behind; returns the notes found. Files
    // of notes that do not exist are removed; damaged ones are left alone.
    QList<qint64> load();
    std::optional<QString> pendingText(qint64 note) const;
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
        QString text;
        qint64 baseLength = -1; // -1: unknown (a file of an older version)
        QByteArray baseHash;
    };
    static QByteArray hashOf(const QString &text);
    QByteArray baseHashOf(const QString &base);
    static QByteArray encode(const QString &text, const QString &base, const QByteArray &baseHash);
    static std::optional<Pending> decode(const QByteArray &bytes);

    QString m_folder;
    QHash<qint64, Pending> m_pending;
    QString m_hashedBase; // the last base hashed, and its hash
    QByteArray m_hashedBaseHash;
    bool m_failing = false;
};
