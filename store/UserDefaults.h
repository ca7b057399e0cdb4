// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/SqliteFile.h"

#include <QAnyStringView>
#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

/**
 * The per-user typed key-value store over one SqliteFile.
 *
 * Every set is its own committed transaction (WAL, synchronous=FULL), so a
 * value is durable when the call returns. A value stored under another kind
 * than the one asked for reads as absent. A file that is not a database is
 * moved aside (never deleted) and a fresh store is made.
 */
class UserDefaults final
{
public:
    enum class Kind { Text, Integer, Real, Bool, Data };

    // $XDG_CONFIG_HOME/<bundleId>/defaults.sqlite
    static QString defaultPath(const QString &bundleId);

    explicit UserDefaults(const QString &path);
    ~UserDefaults();
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    // False when the file could not be opened at all; the store then lives
    // in memory for this run so that the program keeps working.
    [[nodiscard]] bool isPersistent() const { return m_persistent; }
    QString path() const { return m_file.path(); }
    // Where a corrupt file was moved to when this store was opened, if it was.
    QString movedAsidePath() const { return m_file.movedAsidePath(); }

    // True when a store file is there but nothing of it could be read: the
    // store in memory then is no picture of the user's notes.
    bool isUnreadable() const { return m_unreadable; }
    QString unreadableReason() const { return m_unreadableReason; }
    // Another process held the file locked when it was opened: nothing of it
    // is read yet, and nothing is written until retryOpening() gets it.
    bool isWaitingForFile() const { return m_waiting; }
    // Opens the file again while waiting for it; true once it is open.
    [[nodiscard]] bool retryOpening();
    // What went wrong when the file was opened, for the user; empty if nothing did.
    QString openingProblem() const { return m_openingProblem; }
    // Set while writes to the file fail (what the user should know), else empty.
    QString writeProblem() const { return m_writeProblem; }
    // Told the first time a write fails in this run.
    void setProblemHandler(std::function<void(const QString &problem)> handler)
    {
        m_problemHandler = std::move(handler);
    }

    // Called when the log has gone into the file, the program idle.
    void setCheckpointHandler(std::function<void()> handler)
    {
        m_checkpointHandler = std::move(handler);
    }

    // Not const: a read that finds the file damaged salvages it first.
    bool contains(QAnyStringView key);
    std::optional<Kind> kindForKey(QAnyStringView key);
    std::optional<QString> stringForKey(QAnyStringView key);
    std::optional<qint64> integerForKey(QAnyStringView key);
    std::optional<double> doubleForKey(QAnyStringView key);
    std::optional<bool> boolForKey(QAnyStringView key);
    std::optional<QByteArray> dataForKey(QAnyStringView key);
    // The value stored under key as text, whatever kind it was stored as
    // (one of another program's, say), or nothing when there is no row.
    std::optional<QString> valueAsText(QAnyStringView key);
    // The text under key holds bytes that do not read back as they are
    // (invalid UTF-8, an odd-length UTF-16 blob): an edit stores other bytes.
    bool holdsInexactText(QAnyStringView key) const;
    // A store put in place of ours changed the value under key, and nothing
    // has read it since: writes of values not read from it are refused.
    bool arrivedUnread(QAnyStringView key) const
    {
        return m_arrived.contains(key.toString().toUtf8());
    }

    [[nodiscard]] bool setString(QAnyStringView key, const QString &value);
    [[nodiscard]] bool setInteger(QAnyStringView key, qint64 value);
    [[nodiscard]] bool setDouble(QAnyStringView key, double value);
    [[nodiscard]] bool setBool(QAnyStringView key, bool value);
    [[nodiscard]] bool setData(QAnyStringView key, const QByteArray &value);
    [[nodiscard]] bool removeObject(QAnyStringView key);

private:
    void openStore();
    [[nodiscard]] bool prepareStatements();
    QString movedAsideProblem(const std::vector<SqliteFile::Row> &read) const;

    // Runs step on the prepared statements; when it finds the file damaged,
    // salvages the file and runs it once more. The last result code.
    int runWithSalvage(const std::function<int()> &step);
    // The select for key, positioned on its row; null when absent.
    sqlite3_stmt *lookup(QAnyStringView key);
    static std::optional<Kind> storedKind(sqlite3_stmt *row);
    // lookup(), and null also when the row is of another kind.
    sqlite3_stmt *selectRow(QAnyStringView key, Kind kind);
    // Upserts the row (a big value makes room for itself).
    [[nodiscard]] bool write(const SqliteFile::Row &row);
    // Copies every row that can still be read into a fresh file and keeps
    // the damaged one aside.
    bool salvage();
    // At the top of every write and checkpoint: the path still names our
    // file, and that still reads as a store. Else the store is put right:
    // a removed or damaged file is written again from what the program
    // holds; a store put in its place is taken as the user's.
    void checkFileIsOurs();
    void writeStoreAgain();
    void takeArrivedStore();
    // A fresh file (or memory) with every row the program holds.
    void startAgainFromHeld();
    void resetStatements();
    std::vector<SqliteFile::Row> heldRows() const;
    void holdRows(const std::vector<SqliteFile::Row> &rows);
    void tell(const QString &problem);
    // Every write and removal ends here: says a failing run of them once.
    [[nodiscard]] bool noteWriteResult(int rc, QAnyStringView key);

    SqliteFile m_file;
    bool m_persistent = false;
    bool m_unreadable = false;
    bool m_waiting = false;
    // A single shot after the last write: the log goes into the file then.
    QTimer m_checkpointTimer;
    QString m_unreadableReason;
    SqliteStatement m_select;
    SqliteStatement m_upsert;
    SqliteStatement m_delete;
    // Every row as last stored or read: what the store is written again
    // from when another program removes or damages the file.
    QHash<QByteArray, SqliteFile::Row> m_held;
    // Keys whose value a store put in our place changed: not written over
    // until the program has read what arrived.
    QSet<QByteArray> m_arrived;
    bool m_rewriteTold = false;
    QString m_openingProblem;
    QString m_writeProblem;
    bool m_writeProblemTold = false;
    std::function<void(const QString &)> m_problemHandler;
    std::function<void()> m_checkpointHandler;
};
