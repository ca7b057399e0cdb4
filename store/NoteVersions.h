// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/SqliteFile.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

struct sqlite3;
class UserDefaults;

/**
 * Earlier versions of the notes, in a table of their own beside the
 * defaults table (whose rows stay as they are).
 *
 * Every write that changes a note's stored value keeps the value it
 * replaces, byte for byte, in the same statement and so the same
 * transaction: a trigger on the connection does it, whichever path the
 * write takes (a close, a switch, a restore). The versions are thinned as
 * they age (all of the last hour, then the newest of each hour for a day,
 * of each day for the note's last 30 days of changes) and held to a total
 * size, the oldest going first.
 */
class NoteVersions final
{
public:
    // What all versions together may take; the newest is kept even beyond it.
    static constexpr qint64 totalBytes = 20 * 1024 * 1024;
    // A version bigger than this stays only while it is its note's newest.
    static constexpr qint64 bigVersionBytes = totalBytes / 5;
    // Days of changes whose newest version is kept, past the last day.
    static constexpr int keptDays = 30;

    struct Version
    {
        qint64 id = 0;
        QDateTime replacedAt; // when a newer text took its place
        qint64 bytes = 0;     // as stored
        QString preview;      // its first few hundred characters
    };

    explicit NoteVersions(UserDefaults &defaults);

    // Makes the table (if the connection's file has none) and the triggers
    // that keep and thin versions on this connection. False when the table
    // could not be made: notes are then stored without versions.
    [[nodiscard]] static bool attach(sqlite3 *db);
    // Stops (false) or starts again (true) keeping versions on this
    // connection; false when there was nothing to stop or start.
    [[nodiscard]] static bool setKeeping(sqlite3 *db, bool keep);
    // Versions replaced at *nowMs instead of the wall clock, while it is set
    // (for simulated time); null gives the wall clock back.
    void setClock(const qint64 *nowMs);

    // The note's earlier versions, the one made last first (whatever the
    // clock said when each was made).
    std::vector<Version> versionsOf(qint64 note) const;
    // The whole text of the version, as listed for note, or nothing when it
    // is gone.
    std::optional<QString> text(const Version &version, qint64 note) const;
    // Stores the version, as listed for note, as the note's text, byte for
    // byte; the text it replaces becomes a version in turn. False when the
    // store refused or the version is gone.
    [[nodiscard]] bool restore(const Version &version, qint64 note);
    // Whether text is the note's version made last: a text that went into
    // the store and was then replaced, so it is kept there.
    bool isLastReplaced(qint64 note, const QString &text) const;
    // Bytes of all versions together.
    qint64 storedBytes() const;

private:
    // The version's row (kind, value) as listed for the note stored at key,
    // stepped onto it; null when there is none.
    SqliteStatement listedRow(const Version &version, const QByteArray &key) const;

    UserDefaults &m_defaults;
};
