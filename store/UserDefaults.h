// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/SqliteFile.h"
#include "store/WriteBatch.h"

#include <QAnyStringView>
#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

/**
 * The per-user typed key-value store over one SqliteFile.
 *
 * Every set, and every batch of writes (commit), is one committed
 * transaction (WAL, synchronous=FULL), so a value is durable when the call
 * returns true. A write that finds the file locked by another program waits
 * briefly, then is kept and tried again from the event loop, with every
 * write after it queued behind it in order (hasDeferredWrites()). A value stored under another kind
 * than the one asked for reads as absent. A file that is not a database is
 * moved aside (never deleted) and a fresh store is made.
 */
class UserDefaults final
{
public:
    using Kind = WriteBatch::Kind;

    // $XDG_CONFIG_HOME/<bundleId>/defaults.sqlite
    static QString defaultPath(const QString &bundleId);

    explicit UserDefaults(const QString &path);
    // The store at path as it is now, read without writing anything to the
    // file or beside it, held in memory for reading (writes stay there).
    static std::unique_ptr<UserDefaults> readOnlyCopy(const QString &path);
    ~UserDefaults();
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    // False when the file could not be opened at all; the store then lives
    // in memory for this run so that the program keeps working.
    [[nodiscard]] bool isPersistent() const { return m_state == State::Persistent; }
    QString path() const { return m_file.path(); }
    // Where a corrupt file was moved to when this store was opened, if it was.
    QString movedAsidePath() const { return m_file.movedAsidePath(); }

    // True when a store file is there but nothing of it could be read: the
    // store in memory then is no picture of the user's notes.
    bool isUnreadable() const
    {
        return m_state == State::Unreadable || m_state == State::WaitingForFile;
    }
    QString unreadableReason() const { return m_unreadableReason; }
    // Another process held the file locked when it was opened: nothing of it
    // is read yet, and nothing is written until retryOpening() gets it.
    bool isWaitingForFile() const { return m_state == State::WaitingForFile; }
    // Opens the file again while waiting for it; true once it is open.
    [[nodiscard]] bool retryOpening();
    // What went wrong when the file was opened, for the user; empty if nothing did.
    QString openingProblem() const { return m_openingProblem; }
    // Why the file was refused for writing, where that is known (a link, a
    // filesystem without locks); else empty.
    QString writeRefusal() const { return m_file.refusal(); }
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
    // Stores value's bytes as they are (text or blob, as its type says), of its kind.
    [[nodiscard]] bool setStoredValue(QAnyStringView key, const SqliteFile::Row &value);

    // The open connection (it changes when a damaged file is replaced).
    sqlite3 *connection() const { return m_file.db(); }
    // Stores every write of batch in one transaction. False when it is not
    // stored now: refused (writeProblem() says why), or deferred behind
    // another program's lock, to be stored from the event loop.
    [[nodiscard]] bool commit(const WriteBatch &batch);
    // The log is to go into the file once the program has been idle a moment.
    bool isCheckpointPending() const { return m_checkpointTimer.isActive(); }
    // Writes met another program's lock and wait to be tried again.
    bool hasDeferredWrites() const { return !m_deferred.isEmpty(); }
    // Waits up to waitMs for the lock to store them now (at quit, when no
    // event loop will try them again); false when they are still held up or
    // were refused.
    [[nodiscard]] bool storeDeferredWithin(int waitMs);
    // Told each time the deferred writes were all stored.
    void setDeferredStoredHandler(std::function<void()> handler)
    {
        m_deferredStoredHandler = std::move(handler);
    }

private:
    // What the store is over.
    enum class State {
        Persistent,     // the file, open for writing
        InMemory,       // a copy in memory of what could be read (maybe nothing): the file
                        // takes no writes
        Unreadable,     // a store file is there but nothing of it could be read: the store in
                        // memory is no picture of the user's notes
        WaitingForFile, // another process holds the file locked: nothing of it is read yet
    };

    struct ReadOnly
    {
    };
    UserDefaults(const QString &path, ReadOnly);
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
    // The value of key's row of that kind, as read reads it from the row, or
    // nothing; the select is reset for the next read however read ends.
    template <typename Read>
    auto readValue(QAnyStringView key, Kind kind, Read read)
        -> std::optional<decltype(read(nullptr))>;
    // One transaction of every write of batch; the last result code.
    int runBatch(const WriteBatch &batch);
    int stepWrite(const WriteBatch::Write &write);
    // Tries the deferred writes again, in order, waiting up to busyTimeoutMs
    // for the lock; false while still locked out.
    [[nodiscard]] bool storeDeferred(int busyTimeoutMs);
    // The row a write stores (a foreign value it leaves as it is stands in for it).
    SqliteFile::Row rowFor(const WriteBatch::Write &write) const;
    // Stored: the rows held for writing the store again follow.
    void holdStored(const WriteBatch &batch);
    // Copies every row that can still be read into a fresh file and keeps
    // the damaged one aside.
    [[nodiscard]] bool salvage();
    // At the top of every write and checkpoint: the path still names our
    // file, and that still reads as a store. Else the store is put right:
    // a removed or damaged file is written again from what the program
    // holds; a store put in its place is taken as the user's.
    void checkFileIsOurs();
    void writeStoreAgain();
    void takeArrivedStore();
    void startNewLog();
    // A fresh file (or memory) with every row the program holds.
    void startAgainFromHeld();
    // A fresh file holding rows in the path's place, what was there kept
    // aside; memory instead when none can be made.
    void putFreshStoreInPlace(const std::vector<SqliteFile::Row> &rows);
    // Opens the file (just moved aside) afresh with rows in it; memory
    // instead when it takes not all of them (a full disk): never a file
    // that holds some of the notes, which would read as the others gone.
    void openFreshWith(const std::vector<SqliteFile::Row> &rows);
    void resetStatements();
    std::vector<SqliteFile::Row> heldRows() const;
    void holdRows(const std::vector<SqliteFile::Row> &rows);
    void tell(const QString &problem);
    // Every write and removal ends here: says a failing run of them once.
    [[nodiscard]] bool noteWriteResult(int rc, QAnyStringView key);

    SqliteFile m_file;
    State m_state = State::InMemory;
    // A single shot after the last write: the log goes into the file then.
    QTimer m_checkpointTimer;
    QTimer m_deferredTimer; // tries the deferred writes again
    WriteBatch m_deferred;  // every write refused by a lock, and all after it
    std::function<void()> m_deferredStoredHandler;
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
