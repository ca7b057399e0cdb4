// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/SqliteFile.h"

#include "platform/base/Logging.h"
#include "platform/base/SafeFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opening waits a second for another process's lock (then the program waits
// for the file visibly, trying from the event loop); a write waits briefly
// (SqliteFile::writeBusyTimeoutMs), so that a lock held elsewhere never
// freezes the editor: a refused write is kept and tried again from the
// event loop (UserDefaults), so a short wait loses nothing.
// A few small rows: a bigger page cache would only keep the pages of the
// last big note that passed through (a big write makes room for itself).
constexpr qint64 kCacheKiB = 256;
constexpr char kCreateTableSql[] =
    "CREATE TABLE IF NOT EXISTS defaults(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value);";

// Creates the file 0600 before SQLite does (SQLite would use 0644), and
// tightens an existing file or folder that was left looser.
void prepareLocation(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (SafeFile::makeFolders(folder))
        SafeFile::restrictToOwner(folder);
    const QByteArray file = QFile::encodeName(path);
    const int fd =
        ::open(file.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        ::close(fd);
        SafeFile::giveToFolderOwner(path); // (SQLite gives its logs the file's owner)
    }
    SafeFile::restrictToOwner(path);
}

bool statOf(const QString &path, struct stat *info)
{
    return ::lstat(QFile::encodeName(path).constData(), info) == 0;
}

bool existsHere(const QString &path)
{
    struct stat info
    {
    };
    return statOf(path, &info);
}

// The file's number, size and change time, one line: what a copy of its
// folder elsewhere keeps of it (size and time, where cp -a or rsync -a
// copied it) and what it does not (the number).
QByteArray baseRecordOf(const struct stat &file)
{
    return QByteArray::number(quint64(file.st_dev)) + ' ' +
           QByteArray::number(quint64(file.st_ino)) + ' ' +
           QByteArray::number(qint64(file.st_size)) + ' ' +
           QByteArray::number(qint64(file.st_mtim.tv_sec)) + ' ' +
           QByteArray::number(qint64(file.st_mtim.tv_nsec)) + '\n';
}

// SqliteFile::connect(): SQLite could not open the file at all.
constexpr int kNotOpened = -1;

// The filesystem could not give SQLite the shared memory of its log's index.
bool refusesSharedMemory(int rc)
{
    return rc == SQLITE_IOERR_SHMOPEN || rc == SQLITE_IOERR_SHMSIZE || rc == SQLITE_IOERR_SHMMAP;
}

// Whether the filesystem refuses file locks (NFS without its lock service,
// a FUSE filesystem that takes no locks), which SQLite reports as the file
// being locked. Asked of the instance lock's file beside the store: opening
// and closing the store itself would drop the locks SQLite holds on it.
bool locksRefused(const QString &storePath)
{
    const int fd = ::open(QFile::encodeName(storePath + QStringLiteral(".lock")).constData(),
                          O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false; // cannot tell
    struct flock query
    {
    };
    query.l_type = F_RDLCK;
    query.l_whence = SEEK_SET;
    const bool refused = ::fcntl(fd, F_GETLK, &query) != 0 &&
                         (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS);
    ::close(fd);
    return refused;
}

// The first bytes of an SQLite database, read without SQLite (which would
// replay a log over them).
bool hasDatabaseHeader(const QString &path)
{
    static constexpr char magic[] = "SQLite format 3";
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    char header[sizeof magic] = {};
    const bool read = ::pread(fd, header, sizeof header, 0) == ssize_t(sizeof header);
    ::close(fd);
    return read && std::memcmp(header, magic, sizeof magic) == 0;
}

QString timeStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

// path + infix + stamp, numbered on where that name is taken.
QString freeName(const QString &path, const QString &infix)
{
    const QString stamp = timeStamp();
    QString target = path + infix + stamp;
    for (int n = 2; existsHere(target) || existsHere(target + QStringLiteral("-wal")); ++n)
        target = path + infix + stamp + u'-' + QString::number(n);
    return target;
}

// Opens the file without writing anything to it or beside it. Without a
// journal to replay (or when the one beside it is not the file's), it is
// read as it lies (no -shm is made for it).
SqliteHandle openForReading(const QString &path, int *rc, bool withJournal = true)
{
    const bool journal = withJournal && QFileInfo::exists(path + QStringLiteral("-wal"));
    const QByteArray uri =
        "file:" + QUrl::toPercentEncoding(path, "/") + (journal ? "" : "?immutable=1");
    sqlite3 *raw = nullptr;
    *rc = sqlite3_open_v2(uri.constData(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    return SqliteHandle(raw);
}

// Steps a one-row query; the result code of that step. first, where given,
// takes the row's first column.
int stepOnce(sqlite3 *db, const char *sql, qint64 *first = nullptr)
{
    sqlite3_stmt *raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    const SqliteStatement query(raw);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(raw);
    if (rc == SQLITE_ROW && first)
        *first = sqlite3_column_int64(raw, 0);
    return rc;
}

int prepareCode(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *raw = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    const SqliteStatement statement(raw);
    return rc;
}

bool prepares(sqlite3 *db, const char *sql)
{
    return prepareCode(db, sql) == SQLITE_OK;
}

// The table as the store makes it: the key its primary key, and nothing
// (a trigger) that would change or drop what is written.
bool hasOurShape(sqlite3 *db)
{
    if (stepOnce(db, "SELECT 1 FROM sqlite_master WHERE type = 'trigger'") == SQLITE_ROW)
        return false;
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT pk FROM pragma_table_info('defaults') WHERE name = 'key'",
                           -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return false;
    }
    const SqliteStatement query(raw);
    return sqlite3_step(raw) == SQLITE_ROW && sqlite3_column_int(raw, 0) == 1;
}

// The row the statement stands on; false for one without a key or kind.
bool readRow(sqlite3_stmt *statement, int first, SqliteFile::Row *row)
{
    row->key = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(statement, first)),
                          sqlite3_column_bytes(statement, first));
    row->kind =
        QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(statement, first + 1)),
                   sqlite3_column_bytes(statement, first + 1));
    row->type = sqlite3_column_type(statement, first + 2);
    row->integer = sqlite3_column_int64(statement, first + 2);
    row->real = sqlite3_column_double(statement, first + 2);
    if (row->type == SQLITE_TEXT)
        row->bytes =
            QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(statement, first + 2)),
                       sqlite3_column_bytes(statement, first + 2));
    else if (row->type == SQLITE_BLOB)
        row->bytes =
            QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, first + 2)),
                       sqlite3_column_bytes(statement, first + 2));
    return !row->key.isEmpty() && !row->kind.isEmpty();
}

// complete, where given: whether the table was read to its end, every row.
std::vector<SqliteFile::Row> rowsOf(sqlite3 *db, bool *complete = nullptr)
{
    std::vector<SqliteFile::Row> rows;
    if (complete)
        *complete = false;
    if (!db)
        return rows;
    sqlite3_stmt *all = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, kind, value FROM defaults", -1, &all, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(all);
        return rows;
    }
    const SqliteStatement owner(all);
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
        SqliteFile::Row row;
        if (readRow(all, 0, &row))
            rows.push_back(std::move(row));
    }
    if (rc == SQLITE_DONE) {
        if (complete)
            *complete = true;
        return rows;
    }
    // A damaged page in one row (the middle of a long note) ended the scan:
    // the rows after it are read past it, by their row numbers, which the
    // table's own pages give without the damaged one. (A table of another
    // shape, without them, keeps what was read.)
    sqlite3_stmt *rawFrom = nullptr;
    sqlite3_stmt *rawNext = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT rowid, key, kind, value FROM defaults WHERE rowid > ? "
                           "ORDER BY rowid",
                           -1, &rawFrom, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "SELECT min(rowid) FROM defaults WHERE rowid > ?", -1, &rawNext,
                           nullptr) != SQLITE_OK) {
        sqlite3_finalize(rawFrom);
        sqlite3_finalize(rawNext);
        return rows;
    }
    const SqliteStatement fromOwner(rawFrom);
    const SqliteStatement nextOwner(rawNext);
    std::vector<SqliteFile::Row> byNumber;
    sqlite3_int64 after = std::numeric_limits<sqlite3_int64>::min();
    for (;;) {
        sqlite3_reset(rawFrom);
        sqlite3_bind_int64(rawFrom, 1, after);
        while ((rc = sqlite3_step(rawFrom)) == SQLITE_ROW) {
            after = sqlite3_column_int64(rawFrom, 0);
            SqliteFile::Row row;
            if (readRow(rawFrom, 1, &row))
                byNumber.push_back(std::move(row));
        }
        if (rc == SQLITE_DONE)
            break;
        // The row that could not be read is left out; the scan goes on after it.
        sqlite3_reset(rawNext);
        sqlite3_bind_int64(rawNext, 1, after);
        if (sqlite3_step(rawNext) != SQLITE_ROW || sqlite3_column_type(rawNext, 0) == SQLITE_NULL)
            return byNumber.size() >= rows.size() ? byNumber : rows;
        after = sqlite3_column_int64(rawNext, 0);
    }
    return byNumber.size() >= rows.size() ? byNumber : rows;
}

} // namespace

void SqliteCloser::operator()(sqlite3 *db) const
{
    sqlite3_close_v2(db);
}

void SqliteFinalizer::operator()(sqlite3_stmt *statement) const
{
    sqlite3_finalize(statement);
}

SqliteFile::SqliteFile(const QString &path)
    : m_path(path)
{}

SqliteFile::~SqliteFile() = default;

bool SqliteFile::isNotADatabase(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

SqliteFile::OpenResult SqliteFile::probe(qint64 *rows)
{
    // Look before writing anything: a damaged file must go aside as it was.
    int rc = SQLITE_OK;
    SqliteHandle reader = openForReading(m_path, &rc);
    if (rc == SQLITE_OK)
        rc = stepOnce(reader.get(), "SELECT count(*) FROM sqlite_master");
    // The table itself, where it exists: a missing table is a fresh store.
    // (A missing table is an error of its own, not a damaged file.)
    if (rows)
        *rows = -1;
    if (!isNotADatabase(rc))
        rc = stepOnce(reader.get(), "SELECT count(*), max(length(kind)) FROM defaults", rows);
    bool damaged = isNotADatabase(rc);
    // A table of that name but not of our shape is someone else's: keep it whole too.
    const bool hasTable =
        !damaged &&
        stepOnce(reader.get(),
                 "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'defaults'") ==
            SQLITE_ROW;
    if (hasTable) {
        for (const char *sql : {selectSql, upsertSql, deleteSql})
            damaged = damaged || !prepares(reader.get(), sql);
        damaged = damaged || !hasOurShape(reader.get());
    } else if (!damaged) {
        // Something else of that name (a view) is not a store either.
        damaged = stepOnce(reader.get(), "SELECT 1 FROM sqlite_master WHERE name = 'defaults'") ==
                  SQLITE_ROW;
    }
    if (!damaged)
        return OpenResult::Ok;
    m_db = std::move(reader); // kept open so that readable rows can be salvaged
    return OpenResult::NotADatabase;
}

bool SqliteFile::readsAsStoreWithRows()
{
    // A log beside the file may be another file's (open() sets such a one
    // aside first): only a file read as it lies is judged here.
    if (SafeFile::isLink(m_path) || QFileInfo(m_path).size() <= 0 ||
        QFileInfo::exists(m_path + QStringLiteral("-wal")))
        return false;
    qint64 rows = -1;
    const bool sound = probe(&rows) == OpenResult::Ok;
    close(); // (a file found damaged is kept open by the look)
    return sound && rows > 0;
}

SqliteFile::OpenResult SqliteFile::open()
{
    close();
    m_refusal.clear();
    // Nothing is followed through a link we did not make: not for writing,
    // not for a mode change, not for moving a "damaged" file aside.
    const QString folder = QFileInfo(m_path).absolutePath();
    if (SafeFile::isLink(m_path) || SafeFile::isLink(folder)) {
        m_refusal = QCoreApplication::translate(
                        "Store", "%1 is a link, which Scrivlet does not follow; to keep "
                                 "the notes there, move what it points to into "
                                 "its place")
                        .arg(SafeFile::isLink(m_path) ? m_path : folder);
        return OpenResult::Failed;
    }
    prepareLocation(m_path);
    setOrphanedLogAside();
    if (QFileInfo(m_path).size() > 0 && probe() == OpenResult::NotADatabase)
        return OpenResult::NotADatabase;
    int rc = connect(false);
    if (refusesSharedMemory(rc)) {
        // The folder's filesystem cannot map the log's shared index (a FUSE
        // mount with direct_io, some network filesystems). With the file
        // held exclusively SQLite keeps that index in our own memory; the
        // instance lock makes this the only writer anyway.
        rc = connect(true);
        if (rc == SQLITE_OK)
            qCWarning(lcStore).noquote()
                << "The filesystem of" << m_path
                << "cannot share a memory map, which SQLite's log needs: Scrivlet holds the "
                   "store to itself while it runs (other programs read it after Scrivlet "
                   "quits).";
    }
    if (rc == kNotOpened)
        return OpenResult::Failed;
    sqlite3 *raw = m_db.get();
    if (SqliteFile::isBusy(rc))
        return busyOrRefused();
    if (isNotADatabase(rc))
        return OpenResult::NotADatabase;
    if (rc != SQLITE_OK) {
        qCWarning(lcStore) << "store setup failed:" << sqlite3_errmsg(raw);
        return OpenResult::Failed;
    }
    for (const char *sql : {selectSql, upsertSql, deleteSql}) {
        // A lock taken meanwhile says nothing about the file: never move it aside for one.
        rc = prepareCode(raw, sql);
        if (SqliteFile::isBusy(rc))
            return busyOrRefused();
        if (rc != SQLITE_OK)
            return OpenResult::NotADatabase; // a database, but not ours: keep it aside
    }
    // A crash's journal files keep the mode they were made with.
    for (const char *suffix : {"-wal", "-shm"})
        SafeFile::restrictToOwner(m_path + QLatin1String(suffix));
    // Touch the table once so that a damaged b-tree shows now, not at the first read.
    rc = stepOnce(raw, "SELECT count(*) FROM defaults");
    if (SqliteFile::isBusy(rc))
        return busyOrRefused();
    if (isNotADatabase(rc))
        return OpenResult::NotADatabase;
    sqlite3_busy_timeout(raw, writeBusyTimeoutMs);
    noteIdentity();
    return OpenResult::Ok;
}

SqliteFile::OpenResult SqliteFile::busyOrRefused()
{
    if (!locksRefused(m_path))
        return OpenResult::Busy;
    m_refusal = QCoreApplication::translate(
                    "Store", "The filesystem of %1 refuses file locks (an NFS mount without its "
                             "lock service, a FUSE filesystem without locks), which Scrivlet "
                             "needs to write the notes safely: mount it with locks, or point "
                             "XDG_CONFIG_HOME at a folder on a local disk")
                    .arg(QFileInfo(m_path).absolutePath());
    return OpenResult::Failed;
}

int SqliteFile::connect(bool exclusive)
{
    m_db.reset();
    const QByteArray file = QFile::encodeName(m_path);
    sqlite3 *raw = nullptr;
    int rc =
        sqlite3_open_v2(file.constData(), &raw,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    m_db.reset(raw);
    if (rc != SQLITE_OK)
        return kNotOpened;
    sqlite3_busy_timeout(raw, m_openBusyTimeoutMs);
    sqlite3_extended_result_codes(raw, 1);
    const QByteArray setup =
        (exclusive ? QByteArrayLiteral("PRAGMA locking_mode=EXCLUSIVE;") : QByteArray()) +
        QByteArrayLiteral(
            // A new file's pages are 64 KB: a big note goes to the
            // log in 80 writes instead of 1,280, in half the time;
            // a small save writes one page either way. A file made
            // before keeps its pages.
            "PRAGMA page_size=65536;"
            "PRAGMA journal_mode=WAL;"
            "PRAGMA synchronous=FULL;"
            // Checkpoints run when the program is idle
            // (UserDefaults), never on a save's way; the
            // log is cut back after one.
            "PRAGMA wal_autocheckpoint=0;"
            "PRAGMA journal_size_limit=4194304;"
            // Debian's SQLite zeroes every freed page,
            // which writes a replaced note twice; the
            // next version of it reuses those pages.
            "PRAGMA secure_delete=FAST;"
            // A write inside a close's transaction keeps
            // its statement journal (the pages it would
            // undo) in memory, not in a temporary file
            // written as big as the note.
            "PRAGMA temp_store=MEMORY;") +
        "PRAGMA cache_size=-" + QByteArray::number(kCacheKiB) + ';' + kCreateTableSql;
    return sqlite3_exec(raw, setup.constData(), nullptr, nullptr, nullptr);
}

QString SqliteFile::ownerRecordPath() const
{
    return m_path + QStringLiteral(".wal-owner");
}

void SqliteFile::noteIdentity()
{
    struct stat info
    {
    };
    if (!statOf(m_path, &info))
        return;
    m_device = info.st_dev;
    m_inode = info.st_ino;
    m_size = info.st_size;
    // The connection holds its log open from here on, whatever the path names later.
    struct stat log
    {
    };
    const bool hasLog = statOf(m_path + QStringLiteral("-wal"), &log) && S_ISREG(log.st_mode);
    m_logDevice = hasLog ? log.st_dev : 0;
    m_logInode = hasLog ? log.st_ino : 0;
    // Which file the log beside it is written for, for the next start.
    const QByteArray record =
        QByteArray::number(m_device) + ' ' + QByteArray::number(m_inode) + '\n';
    noteLogBase();
    if (SafeFile::read(ownerRecordPath(), 64) == record)
        return;
    QString error;
    if (!SafeFile::write(ownerRecordPath(), record, 0600, SafeFile::Links::Refuse, &error))
        qCWarning(lcStore).noquote() << "cannot note which file the log belongs to:" << error;
}

QString SqliteFile::baseRecordPath() const
{
    return m_path + QStringLiteral(".wal-base");
}

void SqliteFile::noteLogBase()
{
    struct stat info
    {
    };
    if (!statOf(m_path, &info) || quint64(info.st_ino) != m_inode)
        return;
    const QByteArray record = baseRecordOf(info);
    if (m_baseRecord.isEmpty())
        m_baseRecord = SafeFile::read(baseRecordPath(), 128).value_or(QByteArray());
    if (record == m_baseRecord)
        return;
    // Not synced: a record lost to a power cut (or cut short) reads as none,
    // and the log is then judged by the file's number alone. One that could
    // not be written goes, so that none names a state the file has left.
    const QByteArray target = QFile::encodeName(baseRecordPath());
    const QByteArray part = target + ".part";
    (void)::unlink(part.constData());
    const int fd =
        ::open(part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    bool written =
        fd >= 0 && ::write(fd, record.constData(), size_t(record.size())) == ssize_t(record.size());
    if (fd >= 0)
        written = ::close(fd) == 0 && written;
    written = written && ::rename(part.constData(), target.constData()) == 0;
    if (!written) {
        (void)::unlink(part.constData());
        (void)::unlink(target.constData());
        m_baseRecord.clear();
        return;
    }
    SafeFile::giveToFolderOwner(baseRecordPath()); // (run as root in a user's home)
    m_baseRecord = record;
}

bool SqliteFile::logCarriedWithFile(const QByteArray &ownerRecord) const
{
    struct stat file
    {
    };
    const std::optional<QByteArray> base = SafeFile::read(baseRecordPath(), 128);
    if (!base || !statOf(m_path, &file) || !S_ISREG(file.st_mode))
        return false;
    // Written by the run that wrote the owner record, for the same file, and
    // the file at the path is as that file was: size and time to the
    // nanosecond. Another file put in its place (a sync tool's copy, one put
    // back alone) has a time of its own.
    const QList<QByteArray> fields = base->trimmed().split(' ');
    const QList<QByteArray> owner = ownerRecord.trimmed().split(' ');
    const QByteArray now = baseRecordOf(file).trimmed();
    return fields.size() == 5 && owner.size() == 2 && fields[0] == owner[0] &&
           fields[1] == owner[1] && fields.mid(2) == now.split(' ').mid(2);
}

void SqliteFile::setOrphanedLogAside()
{
    m_movedLog.clear();
    struct stat log
    {
    };
    if (!statOf(m_path + QStringLiteral("-wal"), &log) || log.st_size == 0)
        return;
    const std::optional<QByteArray> record = SafeFile::read(ownerRecordPath(), 64);
    if (!record)
        return; // a log of a version that kept no record: trusted as before
    struct stat file
    {
    };
    const bool present = statOf(m_path, &file);
    const QList<QByteArray> fields = record->trimmed().split(' ');
    if (present && fields.size() == 2 && fields[0].toULongLong() == quint64(file.st_dev) &&
        fields[1].toULongLong() == quint64(file.st_ino))
        return;
    // The folder copied whole (to another machine, or a backup put back):
    // the file has another number, but the log is still the one written over it.
    if (present && logCarriedWithFile(*record)) {
        qCInfo(lcStore).noquote() << "the log beside" << m_path
                                  << "was copied with it; it is applied";
        return;
    }
    if (moveLogAside(QStringLiteral("log-of-another-file")))
        qCWarning(lcStore).noquote()
            << "The log beside" << m_path << "was written for another file; moved to" << m_movedLog;
}

SqliteFile::Standing SqliteFile::standing() const
{
    if (!m_db || m_inode == 0)
        return Standing::Ours;
    struct stat info
    {
    };
    if (!statOf(m_path, &info))
        return errno == ENOENT ? Standing::Gone : Standing::Ours; // unknown: keep writing
    if (!S_ISREG(info.st_mode))
        return Standing::Damaged;
    if (quint64(info.st_dev) == m_device && quint64(info.st_ino) == m_inode) {
        if (info.st_size < m_size || !hasDatabaseHeader(m_path))
            return Standing::Damaged;
        // A log removed (or another file in its place) takes writes no
        // more on disk: a crash before the next checkpoint would lose them.
        struct stat log
        {
        };
        if (m_logInode != 0 &&
            (!statOf(m_path + QStringLiteral("-wal"), &log) || quint64(log.st_dev) != m_logDevice ||
             quint64(log.st_ino) != m_logInode))
            return Standing::LogLost;
        return Standing::Ours;
    }
    if (!hasDatabaseHeader(m_path))
        return Standing::Damaged;
    // Another database in its place: read as it lies, never with our log.
    int rc = SQLITE_OK;
    const SqliteHandle reader = openForReading(m_path, &rc, false);
    if (rc == SQLITE_OK)
        rc = stepOnce(reader.get(), "SELECT count(*), max(length(kind)) FROM defaults");
    return rc == SQLITE_ROW && hasOurShape(reader.get()) ? Standing::Replaced : Standing::Damaged;
}

bool SqliteFile::checkpointWhole()
{
    if (!m_db)
        return true;
    // TRUNCATE, not RESTART: the shared memory then says the log is empty
    // at once, to us and to a reader that still maps it.
    if (sqlite3_wal_checkpoint_v2(m_db.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr,
                                  nullptr) != SQLITE_OK)
        return false;
    noteLogBase();
    return true;
}

void SqliteFile::closeWithoutCheckpoint()
{
    if (m_db)
        sqlite3_db_config(m_db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    close();
}

bool SqliteFile::moveLogAside(const QString &why)
{
    const QString target = freeName(m_path, u'.' + why + u'-');
    bool moved = true;
    for (const char *suffix : {"-wal", "-shm"}) {
        const QString side = m_path + QLatin1String(suffix);
        if (existsHere(side))
            moved = QFile::rename(side, target + QLatin1String(suffix)) && moved;
    }
    m_movedLog = target + QStringLiteral("-wal");
    return moved;
}

bool SqliteFile::openInMemory()
{
    close();
    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open(":memory:", &raw);
    m_db.reset(raw);
    if (rc == SQLITE_OK &&
        sqlite3_exec(raw, kCreateTableSql, nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    qCCritical(lcStore) << "cannot create even an in-memory store";
    return false;
}

bool SqliteFile::isBusy(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

void SqliteFile::setWriteBusyTimeout(int milliseconds)
{
    if (m_db)
        sqlite3_busy_timeout(m_db.get(), milliseconds);
}

int SqliteFile::checkpoint()
{
    if (!m_db)
        return SQLITE_OK;
    // RESTART, not TRUNCATE: the log keeps its blocks, so the next save
    // writes over them from the start and its sync has no size or block
    // allocation to commit (a 5 MB save: 23 -> 16 ms on ext4). The first
    // commit after it cuts the log back to journal_size_limit.
    const int rc =
        sqlite3_wal_checkpoint_v2(m_db.get(), nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
    struct stat info
    {
    };
    if (statOf(m_path, &info) && quint64(info.st_ino) == m_inode)
        m_size = info.st_size; // the file grows by what went into it
    if (rc == SQLITE_OK)
        noteLogBase(); // what the log is written over from here on
    return rc;
}

void SqliteFile::makeRoomFor(qsizetype valueBytes)
{
    if (!m_db)
        return;
    // The replaced value, the new one and the replaced one's copy kept as a
    // note's earlier version, and some for the b-tree around them.
    const qint64 kib = valueBytes > 0 ? 3 * (valueBytes / 1024) + 1024 : kCacheKiB;
    const QByteArray sql = "PRAGMA cache_size=-" + QByteArray::number(kib);
    // (A smaller cache frees the pages beyond it at once.)
    (void)sqlite3_exec(m_db.get(), sql.constData(), nullptr, nullptr, nullptr);
}

void SqliteFile::close()
{
    m_db.reset();
    m_inode = 0;
}

bool SqliteFile::moveAside()
{
    const QString target = freeName(m_path, QStringLiteral(".corrupt-"));
    // (A file removed leaves its log, if anything, to be kept.)
    bool moved = existsHere(m_path);
    if (moved && !QFile::rename(m_path, target)) {
        qCCritical(lcStore).noquote() << "The store file" << m_path
                                      << "is not a readable database and could not be moved aside.";
        return false;
    }
    // The journal files belong to the damaged file; keep them with it.
    for (const char *suffix : {"-wal", "-shm"}) {
        const QString side = m_path + QLatin1String(suffix);
        if (existsHere(side))
            moved = QFile::rename(side, target + QLatin1String(suffix)) || moved;
    }
    if (moved)
        m_movedAside = target;
    return true;
}

std::vector<SqliteFile::Row> SqliteFile::readableRows() const
{
    return rowsOf(m_db.get());
}

std::vector<SqliteFile::Row> SqliteFile::rowsReadWithoutWriting(bool *complete) const
{
    if (complete)
        *complete = false;
    if (SafeFile::isLink(m_path) || !QFileInfo(m_path).isFile())
        return {};
    int rc = SQLITE_OK;
    const SqliteHandle reader = openForReading(m_path, &rc);
    return rc == SQLITE_OK ? rowsOf(reader.get(), complete) : std::vector<Row>{};
}

bool SqliteFile::restoreRows(const std::vector<Row> &rows)
{
    if (rows.empty())
        return true;
    const SqliteStatement upsert = prepare(upsertSql);
    if (!upsert)
        return false;
    sqlite3 *db = m_db.get();
    sqlite3_stmt *statement = upsert.get();
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    bool stored = true;
    for (const Row &row : rows) {
        sqlite3_reset(statement);
        bindRow(statement, row);
        stored = sqlite3_step(statement) == SQLITE_DONE;
        if (!stored)
            break;
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (stored && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    // All or none (a full disk): a COMMIT refused leaves the transaction open.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

bool SqliteFile::replaceWith(const std::vector<Row> &rows)
{
    close();
    // Hidden and named for this step alone: never a file another program put there.
    const QFileInfo place(m_path);
    const QString fresh = place.absolutePath() + QStringLiteral("/.") + place.fileName() +
                          QStringLiteral(".replacing");
    const auto removeFresh = [&fresh] {
        for (const char *suffix : {"", "-wal", "-shm", ".wal-owner", ".wal-base"})
            (void)::unlink(QFile::encodeName(fresh + QLatin1String(suffix)).constData());
    };
    removeFresh(); // what a run cut short left
    {
        SqliteFile made(fresh);
        const bool stored = made.open() == OpenResult::Ok && made.restoreRows(rows);
        made.close(); // its log checkpointed into it and removed
        if (!stored || existsHere(fresh + QStringLiteral("-wal"))) {
            removeFresh();
            return false;
        }
    }
    const QString target = freeName(m_path, QStringLiteral(".corrupt-"));
    const QByteArray path = QFile::encodeName(m_path);
    const QByteArray kept = QFile::encodeName(target);
    // Kept under its new name while the path still names it; where the file
    // system has no links, moved (the path then names nothing for a moment).
    if (existsHere(m_path) && ::link(path.constData(), kept.constData()) != 0 &&
        ::rename(path.constData(), kept.constData()) != 0) {
        removeFresh();
        return false;
    }
    // Its log goes with it before the fresh file comes: never replayed into that.
    for (const char *suffix : {"-wal", "-shm"}) {
        const QString side = m_path + QLatin1String(suffix);
        if (existsHere(side))
            (void)QFile::rename(side, target + QLatin1String(suffix));
    }
    if (::rename(QFile::encodeName(fresh).constData(), path.constData()) != 0) {
        removeFresh();
        return false;
    }
    removeFresh(); // its records, named for the name it was made under
    m_movedAside = target;
    return true;
}

bool SqliteFile::Row::operator==(const Row &other) const
{
    if (key != other.key || kind != other.kind || type != other.type)
        return false;
    switch (type) {
    case SQLITE_INTEGER: return integer == other.integer;
    case SQLITE_FLOAT: return real == other.real;
    case SQLITE_TEXT:
    case SQLITE_BLOB: return bytes == other.bytes;
    default: return true;
    }
}

void SqliteFile::bindRow(sqlite3_stmt *upsert, const Row &row)
{
    sqlite3_bind_text(upsert, 1, row.key.constData(), int(row.key.size()), SQLITE_STATIC);
    sqlite3_bind_text(upsert, 2, row.kind.constData(), int(row.kind.size()), SQLITE_STATIC);
    // An empty QByteArray has a null pointer, which SQLite would store as NULL.
    static const char empty = 0;
    const char *bytes = row.bytes.isEmpty() ? &empty : row.bytes.constData();
    switch (row.type) {
    case SQLITE_INTEGER: sqlite3_bind_int64(upsert, 3, row.integer); break;
    case SQLITE_FLOAT: sqlite3_bind_double(upsert, 3, row.real); break;
    case SQLITE_TEXT:
        sqlite3_bind_text(upsert, 3, bytes, int(row.bytes.size()), SQLITE_STATIC);
        break;
    case SQLITE_BLOB:
        sqlite3_bind_blob(upsert, 3, bytes, int(row.bytes.size()), SQLITE_STATIC);
        break;
    default: sqlite3_bind_null(upsert, 3);
    }
}

SqliteStatement SqliteFile::prepare(const char *sql, bool persistent) const
{
    if (!m_db)
        return {};
    sqlite3_stmt *raw = nullptr;
    const int rc = sqlite3_prepare_v3(m_db.get(), sql, -1,
                                      persistent ? SQLITE_PREPARE_PERSISTENT : 0, &raw, nullptr);
    SqliteStatement statement(raw);
    if (rc != SQLITE_OK)
        statement.reset();
    return statement;
}
