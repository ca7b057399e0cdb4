// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

struct sqlite3;

// A copy of the store a day, taken through SQLite's online backup (whole and
// consistent while the program writes), the last week of them kept in
// folder as defaults-<yyyy-MM-dd>.sqlite (0600). At start, a store found
// damaged or emptied is restored from the newest copy that reads as sound,
// with what is still readable of the damaged file on top (it is newer); the
// damaged file is moved aside, never deleted.
class DailyCopies final
{
public:
    static constexpr int keptCopies = 7;

    DailyCopies(QString storePath, QString folder);

    // Before the store is opened. What was restored and from when, for the
    // user; empty when the store needed nothing.
    QString restoreIfDamaged(QDate today = QDate::currentDate());
    // Whether the last restoreIfDamaged() found a copy and could not put it
    // in place: the store at the path does not hold the notes then.
    bool restoreFailed() const { return m_restoreFailed; }
    // The newest copy that reads as sound and holds rows, which a restore
    // takes; empty when there is none. Reads only.
    QString newestUsableCopy(QDate today = QDate::currentDate()) const;
    // Today's copy, unless there is one; false when it could not be made.
    // store: the program's connection to the store, to read it through (else
    // a connection of its own is opened).
    [[nodiscard]] bool keepTodaysCopy(QDate today = QDate::currentDate(), sqlite3 *store = nullptr);
    // The copies, newest first.
    QStringList copies() const;
    QString fileFor(QDate day) const;

private:
    // The copies, the one made last first: one named after today was made
    // before the clock was set back (or the time zone moved west), so it is
    // older than those named today or before.
    QStringList copiesAsMade(QDate today) const;

    QString m_storePath;
    QString m_folder;
    bool m_restoreFailed = false;
};
