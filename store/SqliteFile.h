// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

struct SqliteCloser
{
    void operator()(sqlite3 *db) const;
};
struct SqliteFinalizer
{
    void operator()(sqlite3_stmt *statement) const;
};
using SqliteHandle = std::unique_ptr<sqlite3, SqliteCloser>;
using SqliteStatement = std::unique_ptr<sqlite3_stmt, SqliteFinalizer>;

/**
 * The store's file: one SQLite database holding
 * defaults(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value).
 *
 * Opens it (creating it 0600), looks at an existing file before writing
 * anything to it, moves a damaged one aside under a time-stamped name (never
 * deletes it) and reads back whatever rows of it can still be read.
 */
class SqliteFile final
{
public:
    // Busy: another process holds the file locked beyond the busy timeout.
    enum class OpenResult { Ok, NotADatabase, Busy, Failed };
    // What the path names now, against the file this connection writes:
    // still it (Ours), nothing (Gone), the file emptied, cut or overwritten
    // or something else in its place (Damaged), another store (Replaced),
    // the file but its log removed or replaced (LogLost: writes would go
    // into a log no longer on disk).
    enum class Standing { Ours, Gone, Damaged, Replaced, LogLost };

    // The statements the store runs; a file whose table they do not fit is not ours.
    static constexpr char selectSql[] = "SELECT kind, value FROM defaults WHERE key = ?1";
    // An update of the row in place, not REPLACE's delete and insert: a value
    // stored again unchanged writes no page at all (a note closed without an
    // edit), and a changed one leaves the key's index alone.
    static constexpr char upsertSql[] =
        "INSERT INTO defaults(key, kind, value) VALUES(?1, ?2, ?3) "
        "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
    static constexpr char deleteSql[] = "DELETE FROM defaults WHERE key = ?1";

    // One row as it is stored, whatever its kind.
    struct Row
    {
        QByteArray key;
        QByteArray kind;
        int type = 0; // SQLITE_NULL
        QByteArray bytes;
        qint64 integer = 0;
        double real = 0;
        // The same key, kind and stored value.
        bool operator==(const Row &other) const;
    };
    // Binds a row to the upsert's key, kind and value (kept by the caller until the step).
    static void bindRow(sqlite3_stmt *upsert, const Row &row);

    explicit SqliteFile(const QString &path);
    ~SqliteFile();
    SqliteFile(const SqliteFile &) = delete;
    SqliteFile &operator=(const SqliteFile &) = delete;

    QString path() const { return m_path; }
    sqlite3 *db() const { return m_db.get(); }
    // Moves the log into the file; the next write starts it again from its
    // beginning. SQLITE_OK, SQLITE_BUSY when a reader held it, or what
    // refused it (a full disk).
    [[nodiscard]] int checkpoint();
    // Room in the page cache for one write of a value this big over one as
    // big: nothing of it spills to the log before the commit, and the pages
    // of the value it replaces, read once to free them, are taken again from
    // memory. makeRoomFor(0) gives the room (and its memory) back.
    void makeRoomFor(qsizetype valueBytes);
    // Whether the path still names the open file and that still reads as a
    // store; asked before each write and checkpoint (a few system calls).
    [[nodiscard]] Standing standing() const;
    // Moves the whole log into the file and empties it, through the log
    // still open (also one removed meanwhile); false when a reader held it.
    [[nodiscard]] bool checkpointWhole();
    // Lets go of the open file without writing to it again (no checkpoint
    // into whatever now lies at the path); its log stays where it is.
    void closeWithoutCheckpoint();
    // Moves the log and shared memory at the path aside (never deletes them),
    // as belonging to a file no longer there; false if one could not be moved.
    [[nodiscard]] bool moveLogAside(const QString &why);
    // Where a log that belonged to an earlier file was moved by open(), if one was.
    QString movedLogPath() const { return m_movedLog; }
    // Where a damaged file was moved to, if one was.
    QString movedAsidePath() const { return m_movedAside; }
    // Why the last open() refused the file outright, if it did.
    QString refusal() const { return m_refusal; }

    // Whether the file, with no log beside it, reads as a sound store
    // holding a row, judged as open() first looks at it but without opening
    // it for writing; false whenever that look cannot tell.
    [[nodiscard]] bool readsAsStoreWithRows();
    // Opens the file for writing (WAL, synchronous=FULL) with the table made.
    // NotADatabase leaves a damaged file open read-only so its rows can be read.
    [[nodiscard]] OpenResult open();
    // How long open() waits for another process's lock (a retry from the
    // event loop should not wait long).
    void setOpenBusyTimeout(int milliseconds) { m_openBusyTimeoutMs = milliseconds; }
    // How long a write waits for another process's lock before it is refused
    // as busy (and kept to be tried again from the event loop).
    static constexpr int writeBusyTimeoutMs = 80;
    void setWriteBusyTimeout(int milliseconds);
    // A store that lives only as long as this run.
    [[nodiscard]] bool openInMemory();
    void close();
    // Renames the file (and its journal) aside; false if it could not be moved.
    [[nodiscard]] bool moveAside();
    // Puts a fresh store holding rows in the file's place, the file kept
    // aside (movedAsidePath()). The fresh one is made whole beside it first
    // and renamed over the path: a run cut short at any step leaves the path
    // naming the file or the fresh store, never nothing. Closed after; false
    // (the file left as it was) when the fresh one could not be made.
    [[nodiscard]] bool replaceWith(const std::vector<Row> &rows);

    // Every row of the open database that can still be read.
    std::vector<Row> readableRows() const;
    // Every row of the file at path, read without writing anything to it or
    // beside it; complete, where given, says whether its table was read whole
    // (an empty store reads as no rows too).
    std::vector<Row> rowsReadWithoutWriting(bool *complete = nullptr) const;
    // Writes rows into the open database, in one transaction: all of them,
    // or none and false.
    [[nodiscard]] bool restoreRows(const std::vector<Row> &rows);

    // A statement on the open database, or null.
    SqliteStatement prepare(const char *sql, bool persistent = false) const;

    // The result code of a file that is not (or no longer) a readable database.
    static bool isNotADatabase(int rc);
    // The result code of another connection's lock.
    static bool isBusy(int rc);

private:
    // Busy, or Failed with the refusal said where the filesystem takes no
    // locks at all (SQLite reports that as busy too).
    OpenResult busyOrRefused();
    // A new connection to the file with the store's settings; exclusive:
    // the file held by it alone, its log's index in its own memory. What
    // the setup returned, or -1 where SQLite could not open the file.
    int connect(bool exclusive);
    // rows: set to the defaults table's row count, where it has one (else -1).
    OpenResult probe(qint64 *rows = nullptr);
    // A log beside the file that was written for another file (one renamed
    // over it while no Scrivlet ran) would be replayed over it: moved aside.
    void setOrphanedLogAside();
    void noteIdentity();
    QString ownerRecordPath() const;
    // Records the file's size and change time beside it, for the file as
    // the log beside it now is written over (at open and after each
    // checkpoint): a folder copied whole elsewhere (another machine, a
    // backup put back) keeps those with it, where the file's number changes.
    void noteLogBase();
    QString baseRecordPath() const;
    // Whether the base record names the file at the path as it lies, for the
    // file ownerRecord names: its log was carried with it.
    bool logCarriedWithFile(const QByteArray &ownerRecord) const;

    QString m_path;
    int m_openBusyTimeoutMs = 1000; // then the program waits for the file visibly
    QString m_movedAside;
    QString m_refusal;
    QString m_movedLog;
    SqliteHandle m_db;
    // The open file, as the path named it at open and after each checkpoint.
    quint64 m_device = 0;
    quint64 m_inode = 0;
    qint64 m_size = 0;
    // Its log, as the path named it at open (0: none was there).
    quint64 m_logDevice = 0;
    quint64 m_logInode = 0;
    QByteArray m_baseRecord; // as last written beside the file
};
