/*
 * Keeps typed values under string keys in one SQLite table, with a kind name beside each value so
 * that a read of the wrong kind finds nothing. The constructor probes the file before it opens it
 * for writing; a damaged or foreign file is to go aside, with its readable rows copied into a
 * fresh store, and where no file can be written the store lives in memory. Later reads and writes
 * share three prepared statements that belong to the open connection. When one reports damage,
 * salvage replaces the store and the call is tried once more.
 */
#include "platform/UserDefaults.h"

#include "platform/Logging.h"
#include "platform/XdgPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <unistd.h>
#include <vector>

namespace {

// How long SQLite keeps retrying while another connection holds a lock, before it gives up with
// SQLITE_BUSY.
constexpr int kBusyTimeoutMs = 5000;
// Column 0 is the kind and column 1 the value; storedKind and the typed getters rely on this
// order.
constexpr char kSelectSql[] = "SELECT kind, value FROM defaults WHERE key = ?1";
constexpr char kUpsertSql[] =
    "INSERT OR REPLACE INTO defaults(key, kind, value) VALUES(?1, ?2, ?3)";
constexpr char kDeleteSql[] = "DELETE FROM defaults WHERE key = ?1";

// An error counts as no table, so openFile then skips its check of the table's shape.
bool tableExists(sqlite3 *db)
{
    sqlite3_stmt *query = nullptr;
    bool exists = false;
    if (sqlite3_prepare_v2(db,
                           "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'defaults'",
                           -1, &query, nullptr) == SQLITE_OK)
        exists = sqlite3_step(query) == SQLITE_ROW;
    sqlite3_finalize(query);
    return exists;
}

// These names are stored in the kind column: after a change to one, rows written under the old
// name no longer match their kind.
const char *kindName(UserDefaults::Kind kind)
{
    switch (kind) {
    case UserDefaults::Kind::Text: return "text";
    case UserDefaults::Kind::Integer: return "integer";
    case UserDefaults::Kind::Real: return "real";
    case UserDefaults::Kind::Bool: return "bool";
    case UserDefaults::Kind::Data: return "data";
    }
    return "";
}

// Compares against kindName, so both directions share one set of names; a new kind has to be added
// to this list too. An unknown name, or the null pointer SQLite gives for a NULL column, yields
// nullopt.
std::optional<UserDefaults::Kind> kindFromName(const char *name)
{
    if (!name)
        return std::nullopt;
    for (auto kind :
         {UserDefaults::Kind::Text, UserDefaults::Kind::Integer, UserDefaults::Kind::Real,
          UserDefaults::Kind::Bool, UserDefaults::Kind::Data}) {
        if (qstrcmp(name, kindName(kind)) == 0)
            return kind;
    }
    return std::nullopt;
}

bool isNotADatabase(int rc)
{
    // The low byte of an extended code is the primary code: SQLITE_CORRUPT_VTAB is 267, and 267 &
    // 0xff gives 11, SQLITE_CORRUPT.
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Creates the file 0600 before SQLite does (SQLite would use 0644), and
// tightens an existing file or folder that was left looser.
void prepareLocation(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (QDir().mkpath(folder))
        XdgPaths::restrictToOwner(folder);
    const QByteArray file = QFile::encodeName(path);
    // Without O_TRUNC the contents of an existing file stay. A new file is empty, which SQLite
    // takes for a new database.
    const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    XdgPaths::restrictToOwner(path);
}

// One row copied out of SQLite's memory, so that it outlives the statement and connection it came
// from. type is the storage type and decides which of bytes, integer and real restoreRows binds.
// kind travels as plain text, so even a name that kindFromName does not know is carried over.
struct SalvagedRow
{
    QByteArray key;
    QByteArray kind;
    int type = SQLITE_NULL;
    QByteArray bytes;
    qint64 integer = 0;
    double real = 0;
};

// Opens the file without writing anything to it or beside it. Without a
// journal to replay, it is read as it lies (no -shm is made for it).
int openForReading(const QString &path, sqlite3 **db)
{
    const bool journal = QFileInfo::exists(path + QStringLiteral("-wal"));
    // immutable=1 tells SQLite that the file cannot change, so it takes no locks and ignores a
    // journal; with a -wal file present that would hide the rows still in it. The percent encoding
    // keeps a ? or # in the path from being read as URI syntax.
    const QByteArray uri =
        "file:" + QUrl::toPercentEncoding(path, "/") + (journal ? "" : "?immutable=1");
    return sqlite3_open_v2(uri.constData(), db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
}

// Every row of a damaged file that can still be read, as it is stored.
std::vector<SalvagedRow> readableRows(sqlite3 *db)
{
    std::vector<SalvagedRow> rows;
    sqlite3_stmt *all = nullptr;
    if (db && sqlite3_prepare_v2(db, "SELECT key, kind, value FROM defaults", -1, &all, nullptr) ==
                  SQLITE_OK) {
        // Stops at the end or at the first error, so the rows read before a damaged page are kept.
        while (sqlite3_step(all) == SQLITE_ROW) {
            SalvagedRow row;
            row.key = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(all, 0)),
                                 sqlite3_column_bytes(all, 0));
            row.kind = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(all, 1)),
                                  sqlite3_column_bytes(all, 1));
            // The type has to be read before the values: SQLite leaves it undefined once a column
            // call has converted the value.
            row.type = sqlite3_column_type(all, 2);
            row.integer = sqlite3_column_int64(all, 2);
            row.real = sqlite3_column_double(all, 2);
            if (row.type == SQLITE_TEXT)
                row.bytes = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(all, 2)),
                                       sqlite3_column_bytes(all, 2));
            else if (row.type == SQLITE_BLOB)
                row.bytes = QByteArray(static_cast<const char *>(sqlite3_column_blob(all, 2)),
                                       sqlite3_column_bytes(all, 2));
            // Rows with an empty key or kind are left out, and so are not in the counts shown to
            // the user.
            if (!row.key.isEmpty() && !row.kind.isEmpty())
                rows.push_back(std::move(row));
        }
    }
    sqlite3_finalize(all);
    return rows;
}

void restoreRows(sqlite3 *db, sqlite3_stmt *upsert, const std::vector<SalvagedRow> &rows)
{
    if (!db || !upsert || rows.empty())
        return;
    // One transaction means one commit for the whole set, rather than a sync to disk for each row.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const SalvagedRow &row : rows) {
        sqlite3_reset(upsert);
        // SQLITE_STATIC makes SQLite use the row's own memory without a copy; rows stays alive
        // until the bindings are cleared below.
        sqlite3_bind_text(upsert, 1, row.key.constData(), int(row.key.size()), SQLITE_STATIC);
        sqlite3_bind_text(upsert, 2, row.kind.constData(), int(row.kind.size()), SQLITE_STATIC);
        switch (row.type) {
        case SQLITE_INTEGER: sqlite3_bind_int64(upsert, 3, row.integer); break;
        case SQLITE_FLOAT: sqlite3_bind_double(upsert, 3, row.real); break;
        case SQLITE_TEXT:
            sqlite3_bind_text(upsert, 3, row.bytes.constData(), int(row.bytes.size()),
                              SQLITE_STATIC);
            break;
        case SQLITE_BLOB:
            sqlite3_bind_blob(upsert, 3, row.bytes.constData(), int(row.bytes.size()),
                              SQLITE_STATIC);
            break;
        // NULL has to be bound explicitly, because sqlite3_reset keeps the binding of the row
        // before.
        default: sqlite3_bind_null(upsert, 3);
        }
        sqlite3_step(upsert);
    }
    sqlite3_reset(upsert);
    sqlite3_clear_bindings(upsert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

} // namespace

void UserDefaults::StatementDeleter::operator()(sqlite3_stmt *statement) const
{
    sqlite3_finalize(statement);
}

QString UserDefaults::defaultPath(const QString &bundleId)
{
    return XdgPaths::configHome() + u'/' + bundleId + QStringLiteral("/defaults.sqlite");
}

// Tries the file at most twice, the second time after moveAside. m_persistent becomes true only
// when the file is open for writing; otherwise the store runs in memory with the rows that could
// be read. m_openingProblem is filled when the store fell back to memory or a file was moved
// aside.
UserDefaults::UserDefaults(const QString &path)
    : m_path(path)
{
    OpenResult result = openFile(path);
    std::vector<SalvagedRow> salvaged;
    if (result == OpenResult::NotADatabase) {
        // openFile leaves m_db open when it returns NotADatabase, and the rows have to be copied
        // out before closeDatabase.
        salvaged = readableRows(m_db); // a damaged database may still hold readable notes
        closeDatabase();
        moveAside();
        // If the move failed, this meets the same file again, and the branch below falls back to
        // memory.
        result = openFile(path);
    }
    if (result != OpenResult::Ok) {
        closeDatabase();
        // Reading may work where writing does not (a read-only folder or
        // file): the notes are shown, and changes live in memory for the run.
        if (salvaged.empty() && QFileInfo(path).isFile()) {
            sqlite3 *reader = nullptr;
            if (openForReading(path, &reader) == SQLITE_OK)
                salvaged = readableRows(reader);
            // Closed even after a failed open, since SQLite usually hands out a handle then too;
            // closing null does nothing.
            sqlite3_close_v2(reader);
        }
        m_openingProblem =
            QStringLiteral("Scrivlet cannot write its store at %1. Notes and settings are kept "
                           "in memory only until Scrivlet quits.")
                .arg(path);
        if (!salvaged.empty())
            m_openingProblem += QStringLiteral(" Entries read from it: %1.").arg(salvaged.size());
        qCCritical(lcStore).noquote() << m_openingProblem;
        openInMemory();
        restoreRows(m_db, m_upsert.get(), salvaged);
        return;
    }
    m_persistent = true;
    restoreRows(m_db, m_upsert.get(), salvaged);
    if (!m_movedAside.isEmpty()) {
        m_openingProblem = movedAsideProblem(salvaged.size());
        qCCritical(lcStore).noquote() << m_openingProblem;
    }
}

UserDefaults::~UserDefaults()
{
    closeDatabase();
}

// Works in two passes: a read-only probe, then the real open with setup and statements.
// NotADatabase covers both damage and a table of another shape, Failed the other errors in opening
// or setup. In both cases m_db may still be open, and the caller has to close it.
UserDefaults::OpenResult UserDefaults::openFile(const QString &path)
{
    prepareLocation(path);
    const QByteArray file = QFile::encodeName(path);
    // An empty file, such as one prepareLocation has just created, is a valid new database and
    // needs no probe.
    if (QFileInfo(path).size() > 0) {
        // Look before writing anything: a damaged file must go aside as it was.
        sqlite3 *probe = nullptr;
        int rc = openForReading(path, &probe);
        sqlite3_stmt *query = nullptr;
        // Opening alone does not read the file; the first query does, so a file that is no
        // database shows itself here.
        if (rc == SQLITE_OK)
            rc = sqlite3_prepare_v2(probe, "SELECT count(*) FROM sqlite_master", -1, &query,
                                    nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(query);
        sqlite3_finalize(query);
        query = nullptr;
        // The table itself, where it exists: a missing table is a fresh store.
        if (!isNotADatabase(rc) &&
            sqlite3_prepare_v2(probe, "SELECT count(*), max(length(kind)) FROM defaults", -1,
                               &query, nullptr) == SQLITE_OK) {
            // max(length(kind)) forces SQLite to walk the table itself, while count(*) alone could
            // be answered from the index on key.
            rc = sqlite3_step(query);
        }
        sqlite3_finalize(query);
        // Other errors, such as a lock held elsewhere, are not damage: the file stays where it is
        // and the open below decides.
        bool damaged = isNotADatabase(rc);
        // A table of that name but not of our shape is someone else's: keep it whole too.
        if (!damaged && tableExists(probe)) {
            // Preparing checks a statement's table and columns against the schema without running
            // it, so the upsert and the delete change nothing here. After a first failure the rest
            // are not prepared, and sqlite3_finalize gets a null pointer, which it ignores.
            for (const char *sql : {kSelectSql, kUpsertSql, kDeleteSql}) {
                sqlite3_stmt *statement = nullptr;
                damaged =
                    damaged || sqlite3_prepare_v2(probe, sql, -1, &statement, nullptr) != SQLITE_OK;
                sqlite3_finalize(statement);
            }
        }
        if (damaged)
            m_db = probe; // kept open so that readable rows can be salvaged
        else
            sqlite3_close_v2(probe);
        if (damaged)
            return OpenResult::NotADatabase;
    }
    // SQLITE_OPEN_NOMUTEX leaves out the connection's own locking, so two threads must not use one
    // UserDefaults object at the same time.
    int rc =
        sqlite3_open_v2(file.constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        return OpenResult::Failed;
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // From here on the upper bits of a result code carry detail, which is why isNotADatabase masks
    // them off.
    sqlite3_extended_result_codes(m_db, 1);

    // In WAL mode committed rows may still lie in the -wal file, which is why openForReading and
    // moveAside look for it. FULL syncs that file at each commit. A negative cache_size counts
    // KiB, so -256 is 256 KiB. The value column has no declared type, so SQLite stores each value
    // in the type it was bound with.
    const char *setup = "PRAGMA journal_mode=WAL;"
                        "PRAGMA synchronous=FULL;"
                        // A few small rows: a big page cache would only keep the
                        // pages of the last big note that passed through.
                        "PRAGMA cache_size=-256;"
                        "CREATE TABLE IF NOT EXISTS defaults("
                        "key TEXT PRIMARY KEY, kind TEXT NOT NULL, value);";
    rc = sqlite3_exec(m_db, setup, nullptr, nullptr, nullptr);
    if (isNotADatabase(rc))
        return OpenResult::NotADatabase;
    if (rc != SQLITE_OK) {
        qCWarning(lcStore) << "store setup failed:" << sqlite3_errmsg(m_db);
        return OpenResult::Failed;
    }
    if (!prepareStatements())
        return OpenResult::NotADatabase; // a database, but not ours: keep it aside
    // Touch the table once so that a damaged b-tree shows now, not at the first read.
    Statement probe;
    sqlite3_stmt *raw = nullptr;
    rc = sqlite3_prepare_v2(m_db, "SELECT count(*) FROM defaults", -1, &raw, nullptr);
    // Hands the statement to an owner that finalizes it on each return below.
    probe.reset(raw);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(raw);
    if (isNotADatabase(rc))
        return OpenResult::NotADatabase;
    return OpenResult::Ok;
}

// The earlier connection has to be closed first, since m_db is overwritten. If even this store
// fails, a statement that was not prepared is null, and lookup, write and removeObject check for
// that.
void UserDefaults::openInMemory()
{
    if (sqlite3_open(":memory:", &m_db) == SQLITE_OK &&
        sqlite3_exec(m_db,
                     "CREATE TABLE defaults(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value);",
                     nullptr, nullptr, nullptr) == SQLITE_OK &&
        prepareStatements()) {
        return;
    }
    qCCritical(lcStore) << "cannot create even an in-memory store";
}

bool UserDefaults::prepareStatements()
{
    auto prepare = [this](const char *sql, Statement &out) {
        sqlite3_stmt *raw = nullptr;
        // SQLITE_PREPARE_PERSISTENT tells SQLite that the statement will be kept and reused for a
        // long time.
        const int rc = sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
        out.reset(raw);
        return rc == SQLITE_OK;
    };
    return prepare(kSelectSql, m_select) && prepare(kUpsertSql, m_upsert) &&
           prepare(kDeleteSql, m_delete);
}

// The statements go first: with one still alive, sqlite3_close_v2 would keep the connection and
// its file open until the last was finalized. A second call with nothing open does nothing.
void UserDefaults::closeDatabase()
{
    m_select.reset();
    m_upsert.reset();
    m_delete.reset();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

// The database has to be closed before this. m_movedAside is set only after the store file was
// renamed, and the constructor reads it to decide whether there is a move to report.
void UserDefaults::moveAside()
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = m_path + QStringLiteral(".corrupt-") + stamp;
    // The stamp counts whole seconds, so a second move within the same second gets the ending -2
    // and the next one -3.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = m_path + QStringLiteral(".corrupt-") + stamp + u'-' + QString::number(n);
    if (!QFile::rename(m_path, target)) {
        qCCritical(lcStore).noquote() << "The store file" << m_path
                                      << "is not a readable database and could not be moved aside.";
        return;
    }
    // The journal files belong to the damaged file; keep them with it.
    for (const char *suffix : {"-wal", "-shm"}) {
        const QString side = m_path + QLatin1String(suffix);
        if (QFileInfo::exists(side))
            QFile::rename(side, target + QLatin1String(suffix));
    }
    m_movedAside = target;
}

QString UserDefaults::movedAsideProblem(size_t kept) const
{
    return QStringLiteral("The store file %1 was damaged. It was moved to %2 and a fresh store "
                          "was started with what could still be read (entries kept: %3).")
        .arg(m_path, m_movedAside)
        .arg(kept);
}

// Returns m_select standing on the row for key, or null when there is none or reading fails. The
// caller has to copy what it needs and then reset the statement: the reset ends the read, and
// column pointers are not valid after it. A further lookup reuses the same statement.
sqlite3_stmt *UserDefaults::lookup(QAnyStringView key) const
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Fetched anew on each pass, because salvage replaces the statements.
        sqlite3_stmt *statement = m_select.get();
        if (!statement)
            return nullptr;
        sqlite3_reset(statement);
        const QByteArray keyBytes = key.toString().toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the key: keyBytes is gone on return, while the
        // statement still stands on its row.
        sqlite3_bind_text(statement, 1, keyBytes.constData(), int(keyBytes.size()),
                          SQLITE_TRANSIENT);
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW)
            return statement;
        sqlite3_reset(statement);
        if (rc == SQLITE_DONE)
            return nullptr;
        qCWarning(lcStore) << "read failed:" << sqlite3_errmsg(m_db);
        // A damaged file must not read as "nothing stored": a later save
        // would then replace a note that is still in there. Salvage first.
        if (!isNotADatabase(rc) || attempt > 0 || !const_cast<UserDefaults *>(this)->salvage())
            return nullptr;
    }
    return nullptr;
}

std::optional<UserDefaults::Kind> UserDefaults::storedKind(sqlite3_stmt *row)
{
    return kindFromName(reinterpret_cast<const char *>(sqlite3_column_text(row, 0)));
}

// A row of another kind is reset here and treated as absent, so integerForKey on a stored text
// gives nullopt rather than a converted number.
sqlite3_stmt *UserDefaults::selectRow(QAnyStringView key, Kind kind) const
{
    sqlite3_stmt *row = lookup(key);
    if (row && storedKind(row) != kind) {
        sqlite3_reset(row);
        return nullptr;
    }
    return row;
}

// A row whose kind name is unknown counts as not contained, because kindForKey finds no kind for
// it.
bool UserDefaults::contains(QAnyStringView key) const
{
    return kindForKey(key).has_value();
}

std::optional<UserDefaults::Kind> UserDefaults::kindForKey(QAnyStringView key) const
{
    sqlite3_stmt *row = lookup(key);
    if (!row)
        return std::nullopt;
    const auto kind = storedKind(row);
    sqlite3_reset(row);
    return kind;
}

std::optional<QString> UserDefaults::stringForKey(QAnyStringView key) const
{
    sqlite3_stmt *statement = selectRow(key, Kind::Text);
    if (!statement)
        return std::nullopt;
    QString value;
    // The storage type tells which of its two forms setString chose.
    if (sqlite3_column_type(statement, 1) == SQLITE_BLOB) {
        // Text that is not valid UTF-16 is kept as its raw UTF-16 code units.
        const auto *units = static_cast<const char16_t *>(sqlite3_column_blob(statement, 1));
        const int bytes = sqlite3_column_bytes(statement, 1);
        // Two bytes make one code unit, so a blob of 6 bytes gives a string of length 3. QString
        // copies them, so the value survives the reset.
        value = QString(reinterpret_cast<const QChar *>(units), bytes / 2);
    } else {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, 1));
        value = QString::fromUtf8(text, sqlite3_column_bytes(statement, 1));
    }
    sqlite3_reset(statement);
    return value;
}

std::optional<qint64> UserDefaults::integerForKey(QAnyStringView key) const
{
    sqlite3_stmt *statement = selectRow(key, Kind::Integer);
    if (!statement)
        return std::nullopt;
    const qint64 value = sqlite3_column_int64(statement, 1);
    sqlite3_reset(statement);
    return value;
}

std::optional<double> UserDefaults::doubleForKey(QAnyStringView key) const
{
    sqlite3_stmt *statement = selectRow(key, Kind::Real);
    if (!statement)
        return std::nullopt;
    const double value = sqlite3_column_double(statement, 1);
    sqlite3_reset(statement);
    return value;
}

std::optional<bool> UserDefaults::boolForKey(QAnyStringView key) const
{
    sqlite3_stmt *statement = selectRow(key, Kind::Bool);
    if (!statement)
        return std::nullopt;
    const bool value = sqlite3_column_int64(statement, 1) != 0;
    sqlite3_reset(statement);
    return value;
}

std::optional<QByteArray> UserDefaults::dataForKey(QAnyStringView key) const
{
    sqlite3_stmt *statement = selectRow(key, Kind::Data);
    if (!statement)
        return std::nullopt;
    // For a blob of length zero SQLite returns a null pointer; the result is then an empty
    // QByteArray, not nullopt.
    const auto *bytes = static_cast<const char *>(sqlite3_column_blob(statement, 1));
    const QByteArray value(bytes, sqlite3_column_bytes(statement, 1));
    sqlite3_reset(statement);
    return value;
}

// The common path of the setters: binds key and kind, lets bindValue fill parameter 3 and runs the
// upsert, which replaces an earlier value of whatever kind. Memory that bindValue binds with
// SQLITE_STATIC has to live until write returns. bindValue may run twice, so it must not use up
// its data.
bool UserDefaults::write(QAnyStringView key, Kind kind,
                         const std::function<void(sqlite3_stmt *)> &bindValue)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        sqlite3_stmt *statement = m_upsert.get();
        if (!statement)
            return false;
        sqlite3_reset(statement);
        // The key is bound without a copy, so this member must keep its bytes until the bindings
        // are cleared.
        m_boundKey = key.toString().toUtf8();
        sqlite3_bind_text(statement, 1, m_boundKey.constData(), int(m_boundKey.size()),
                          SQLITE_STATIC);
        sqlite3_bind_text(statement, 2, kindName(kind), -1, SQLITE_STATIC);
        bindValue(statement);
        const int rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        // Drops the pointers into the caller's value, which may be freed once write has returned.
        sqlite3_clear_bindings(statement);
        // salvage stands last so that it runs only for damage met on the first pass. Success,
        // another error, a second failure or a refused salvage ends the loop here.
        if (rc == SQLITE_DONE || !isNotADatabase(rc) || attempt > 0 || !salvage())
            return noteWriteResult(rc, key);
    }
    return false;
}

// Turns a result code into the return value of the setters and removeObject. m_writeProblem
// follows the latest result and is cleared by a success, while m_writeProblemTold stays set.
bool UserDefaults::noteWriteResult(int rc, QAnyStringView key)
{
    if (rc == SQLITE_DONE) {
        m_writeProblem.clear();
        return true;
    }
    // The key is ours; the value may be a note, so it is never logged.
    qCDebug(lcStore).noquote() << "could not store" << key.toString() << "-"
                               << sqlite3_errmsg(m_db);
    m_writeProblem = QStringLiteral("Scrivlet cannot save to %1: %2.")
                         .arg(m_path, QString::fromUtf8(sqlite3_errmsg(m_db)));
    // Said once a run: a nearly full disk takes small writes and refuses big
    // ones, which would otherwise repeat the message at every close.
    if (!m_writeProblemTold) {
        // Set before the handler runs, so a handler that itself causes a failing write is not
        // called again from inside.
        m_writeProblemTold = true;
        qCCritical(lcStore).noquote() << m_writeProblem;
        if (m_problemHandler)
            m_problemHandler(m_writeProblem);
    }
    return false;
}

// Replaces a damaged store while the program runs. True means that the store and its statements
// are new and the caller may retry; statement pointers fetched before the call are then dead.
// False means that the store was already in memory and nothing was changed.
bool UserDefaults::salvage()
{
    if (!m_persistent)
        return false;
    // The rows have to be copied while the damaged file is still open, before it is closed and
    // renamed.
    const std::vector<SalvagedRow> rows = readableRows(m_db);
    closeDatabase();
    moveAside();
    if (openFile(m_path) != OpenResult::Ok) {
        closeDatabase();
        m_persistent = false;
        openInMemory();
    }
    restoreRows(m_db, m_upsert.get(), rows);
    const QString problem = movedAsideProblem(rows.size()) +
                            (m_persistent ? QString()
                                          : QStringLiteral(" It is kept in memory only until "
                                                           "Scrivlet quits."));
    qCCritical(lcStore).noquote() << problem;
    if (m_problemHandler)
        m_problemHandler(problem);
    return true;
}

bool UserDefaults::setString(QAnyStringView key, const QString &value)
{
    // UTF-8 cannot carry a lone surrogate such as 0xD800, so a string with one takes the blob
    // branch below and comes back unchanged.
    const bool valid = QStringView(value).isValidUtf16();
    // Declared outside the lambda because it is bound without a copy and has to last through both
    // passes of write.
    const QByteArray utf8 = valid ? value.toUtf8() : QByteArray();
    return write(key, Kind::Text, [&](sqlite3_stmt *statement) {
        if (valid) {
            sqlite3_bind_text(statement, 3, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
        } else {
            // Text that is not valid UTF-16 is kept as its raw code units.
            sqlite3_bind_blob(statement, 3, value.utf16(), int(value.size() * 2), SQLITE_STATIC);
        }
    });
}

bool UserDefaults::setInteger(QAnyStringView key, qint64 value)
{
    return write(key, Kind::Integer,
                 [&](sqlite3_stmt *statement) { sqlite3_bind_int64(statement, 3, value); });
}

bool UserDefaults::setDouble(QAnyStringView key, double value)
{
    return write(key, Kind::Real,
                 [&](sqlite3_stmt *statement) { sqlite3_bind_double(statement, 3, value); });
}

bool UserDefaults::setBool(QAnyStringView key, bool value)
{
    return write(key, Kind::Bool,
                 [&](sqlite3_stmt *statement) { sqlite3_bind_int(statement, 3, value ? 1 : 0); });
}

bool UserDefaults::setData(QAnyStringView key, const QByteArray &value)
{
    return write(key, Kind::Data, [&](sqlite3_stmt *statement) {
        // An empty QByteArray has a null pointer, which SQLite would store as NULL.
        static const char empty = 0;
        sqlite3_bind_blob(statement, 3, value.isEmpty() ? &empty : value.constData(),
                          int(value.size()), SQLITE_STATIC);
    });
}

// Retries once after a salvage, as write does. Deleting a key that is not stored also ends in
// SQLITE_DONE and returns true. The loop needs no end condition: on the second pass attempt > 0
// makes it return.
bool UserDefaults::removeObject(QAnyStringView key)
{
    for (int attempt = 0;; ++attempt) {
        sqlite3_stmt *statement = m_delete.get();
        if (!statement)
            return false;
        sqlite3_reset(statement);
        const QByteArray keyBytes = key.toString().toUtf8();
        sqlite3_bind_text(statement, 1, keyBytes.constData(), int(keyBytes.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        if (rc == SQLITE_DONE || !isNotADatabase(rc) || attempt > 0 || !salvage())
            return noteWriteResult(rc, key);
    }
}
