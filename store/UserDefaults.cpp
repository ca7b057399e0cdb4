// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/UserDefaults.h"

#include "platform/base/Logging.h"
#include "platform/base/XdgPaths.h"
#include "store/NoteVersions.h"
#include "store/Utf8.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <sqlite3.h>

#include <chrono>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kCheckpointDelayMs = 3000; // a pause in use, not a pause in typing
// A log this big, from more than one save, goes into the file without
// waiting for that pause: writes that never pause (a script appending every
// second) would grow it for good. One big save still waits for it.
constexpr qint64 kCheckpointLogBytes = 16 * 1024 * 1024;
// From this size a value makes room for itself in the page cache while it
// is written (a few of its pages would fill the cache).
constexpr qsizetype kRoomyValueBytes = 128 * 1024;
constexpr int kRetryBusyTimeoutMs = 50; // a retry from the event loop: it is waiting
constexpr int kDeferredRetryMs = 250;   // how often writes held up by a lock are tried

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

// Resets a select positioned on a row when it goes, so that the statement is
// free for the next read whatever the reader returns.
class RowReset final
{
public:
    explicit RowReset(sqlite3_stmt *row)
        : m_row(row)
    {}
    ~RowReset()
    {
        if (m_row)
            sqlite3_reset(m_row);
    }
    RowReset(const RowReset &) = delete;
    RowReset &operator=(const RowReset &) = delete;

    sqlite3_stmt *get() const { return m_row; }
    explicit operator bool() const { return m_row != nullptr; }

private:
    sqlite3_stmt *m_row;
};

// Whether what stands at path may hold notes that were not read: a link,
// something other than a file, a file with bytes in it, or a path that
// cannot even be looked at (a folder on the way that is another user's, as a
// run as root leaves it). Only a path that is plainly not there holds none.
bool mayHoldNotes(const QString &path)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errno != ENOENT && errno != ENOTDIR;
    return !S_ISREG(info.st_mode) || info.st_size > 0;
}

// Why the notes at path cannot be read where the folder or the file is not
// open to us (another user's, as a run as root leaves them); else otherwise.
QString notOpenReason(const QString &path, const QString &otherwise)
{
    const QFileInfo file(path);
    if (::access(QFile::encodeName(file.absolutePath()).constData(), X_OK) != 0)
        return QCoreApplication::translate(
                   "Store",
                   "The folder %1 is not open to you (another user's folder, or no permission).")
            .arg(file.absolutePath());
    if (file.exists() && !file.isReadable())
        return QCoreApplication::translate("Store", "%1 is not open to you (another user's "
                                                    "file, or no read permission).")
            .arg(path);
    return otherwise;
}

} // namespace

QString UserDefaults::defaultPath(const QString &bundleId)
{
    return XdgPaths::configHome() + u'/' + bundleId + QStringLiteral("/defaults.sqlite");
}

UserDefaults::UserDefaults(const QString &path)
    : m_file(path)
{
    m_checkpointTimer.setSingleShot(true);
    m_checkpointTimer.setInterval(kCheckpointDelayMs);
    m_checkpointTimer.callOnTimeout([this] {
        if (!isPersistent())
            return;
        checkFileIsOurs();
        const int rc = m_file.checkpoint();
        if (SqliteFile::isBusy(rc))
            m_checkpointTimer.start(kCheckpointDelayMs); // a reader held the log: later
        else if (rc == SQLITE_OK && m_checkpointHandler)
            m_checkpointHandler();
        // Refused otherwise (a full disk): the log keeps what it holds, and
        // the next save tries again, so an idle program never polls the disk.
    });
    m_deferredTimer.setSingleShot(true);
    m_deferredTimer.setInterval(kDeferredRetryMs);
    m_deferredTimer.callOnTimeout([this] {
        if (!m_deferred.isEmpty())
            (void)storeDeferred(kRetryBusyTimeoutMs);
    });
    openStore();
}

UserDefaults::UserDefaults(const QString &path, ReadOnly)
    : m_file(path)
{
    bool complete = false;
    const std::vector<SqliteFile::Row> rows = m_file.rowsReadWithoutWriting(&complete);
    // A file that is there but gives nothing is no empty store: its notes
    // would read as the default texts. (A store that holds no row yet, as
    // a first run leaves it, is read whole and is one.)
    const bool unreadable = rows.empty() && !complete && mayHoldNotes(path);
    m_state = unreadable ? State::Unreadable : State::InMemory;
    if (unreadable)
        m_unreadableReason = notOpenReason(
            path, QCoreApplication::translate("Store", "%1 could not be read.").arg(path));
    if (m_file.openInMemory())
        (void)m_file.restoreRows(rows);
    (void)prepareStatements();
}

std::unique_ptr<UserDefaults> UserDefaults::readOnlyCopy(const QString &path)
{
    return std::unique_ptr<UserDefaults>(new UserDefaults(path, ReadOnly{}));
}

UserDefaults::~UserDefaults()
{
    // A file removed or replaced since the last write: our log must not be
    // left beside what is there now, and the notes are written again.
    checkFileIsOurs();
    resetStatements();
}

void UserDefaults::resetStatements()
{
    m_select.reset();
    m_upsert.reset();
    m_delete.reset();
}

void UserDefaults::openStore()
{
    SqliteFile::OpenResult result = m_file.open();
    std::vector<SqliteFile::Row> salvaged;
    bool salvagedStored = false;
    if (result == SqliteFile::OpenResult::NotADatabase) {
        salvaged = m_file.readableRows(); // a damaged database may still hold readable notes
        m_file.close();
        // A fresh store with those rows takes its place whole; where none can
        // be made, it is moved aside (said by moveAside), or where it stays the
        // open below finds it damaged again.
        salvagedStored = m_file.replaceWith(salvaged);
        if (!salvagedStored)
            (void)m_file.moveAside();
        result = m_file.open();
    }
    if (result == SqliteFile::OpenResult::Busy) {
        m_file.close();
        // Neither memory mode nor a scratch: the notes are the file's, once it lets go.
        m_state = State::WaitingForFile;
        m_unreadableReason =
            QCoreApplication::translate("Store", "another program holds %1 locked.")
                .arg(m_file.path());
        m_openingProblem =
            QCoreApplication::translate("Store", "Waiting for the notes file %1: another program "
                                                 "holds it locked. Scrivlet tries again every "
                                                 "two seconds.")
                .arg(m_file.path());
        qCWarning(lcStore).noquote() << m_openingProblem;
        if (m_file.openInMemory())
            (void)prepareStatements();
        return;
    }
    if (result != SqliteFile::OpenResult::Ok) {
        m_file.close();
        // Reading may work where writing does not (a read-only folder or
        // file): the notes are shown, and changes live in memory for the run.
        if (salvaged.empty())
            salvaged = m_file.rowsReadWithoutWriting();
        const bool unreadable = salvaged.empty() && mayHoldNotes(m_file.path());
        m_state = unreadable ? State::Unreadable : State::InMemory;
        if (unreadable)
            m_unreadableReason =
                !m_file.refusal().isEmpty()
                    ? m_file.refusal() + u'.'
                    : notOpenReason(m_file.path(),
                                    QCoreApplication::translate("Store", "%1 could not be opened.")
                                        .arg(m_file.path()));
        m_openingProblem =
            QCoreApplication::translate(
                "Store", "Scrivlet cannot write its store at %1. Notes and settings are kept "
                         "in memory only until Scrivlet quits.")
                .arg(m_file.path());
        if (!m_file.refusal().isEmpty())
            m_openingProblem += u' ' + m_file.refusal() + u'.';
        if (!salvaged.empty())
            m_openingProblem += QCoreApplication::translate("Store", " Entries read from it: %1.")
                                    .arg(salvaged.size());
        qCCritical(lcStore).noquote() << m_openingProblem;
        if (m_file.openInMemory())
            (void)m_file.restoreRows(salvaged);
        (void)prepareStatements();
        return;
    }
    m_state = State::Persistent;
    if (!salvagedStored && !m_file.restoreRows(salvaged))
        openFreshWith(salvaged);
    (void)prepareStatements();
    holdRows(m_file.readableRows());
    if (!m_file.movedAsidePath().isEmpty()) {
        m_openingProblem = movedAsideProblem(salvaged);
        if (!isPersistent())
            m_openingProblem += QCoreApplication::translate(
                "Store", " It is kept in memory only until Scrivlet quits.");
        qCCritical(lcStore).noquote() << m_openingProblem;
    }
    if (!m_file.movedLogPath().isEmpty()) {
        m_openingProblem = QCoreApplication::translate(
                               "Store", "The log beside the notes file %1 was written for "
                                        "another file, so it was not applied; it was moved to %2.")
                               .arg(m_file.path(), m_file.movedLogPath());
        qCWarning(lcStore).noquote() << m_openingProblem;
    }
}

void UserDefaults::holdRows(const std::vector<SqliteFile::Row> &rows)
{
    m_held.clear();
    for (const SqliteFile::Row &row : rows)
        m_held.insert(row.key, row);
}

std::vector<SqliteFile::Row> UserDefaults::heldRows() const
{
    return {m_held.cbegin(), m_held.cend()};
}

void UserDefaults::tell(const QString &problem)
{
    if (m_problemHandler)
        m_problemHandler(problem);
}

void UserDefaults::checkFileIsOurs()
{
    if (!isPersistent())
        return;
    switch (m_file.standing()) {
    case SqliteFile::Standing::Ours: return;
    case SqliteFile::Standing::Replaced: takeArrivedStore(); return;
    case SqliteFile::Standing::LogLost: startNewLog(); return;
    case SqliteFile::Standing::Gone:
    case SqliteFile::Standing::Damaged: writeStoreAgain(); return;
    }
}

void UserDefaults::startAgainFromHeld()
{
    putFreshStoreInPlace(heldRows());
    (void)prepareStatements();
}

void UserDefaults::putFreshStoreInPlace(const std::vector<SqliteFile::Row> &rows)
{
    // Made whole beside what is there, which stays aside with the log written
    // for it: a run cut short leaves the path naming one or the other, never
    // nothing, which the next start would take for a first run.
    if (m_file.replaceWith(rows) && m_file.open() == SqliteFile::OpenResult::Ok)
        return;
    // None can be made (a full disk): what is there stays for the next start
    // to restore or salvage, and the notes live in memory.
    m_file.close();
    m_state = State::InMemory;
    if (m_file.openInMemory())
        (void)m_file.restoreRows(rows);
}

void UserDefaults::openFreshWith(const std::vector<SqliteFile::Row> &rows)
{
    if (m_file.open() == SqliteFile::OpenResult::Ok && m_file.restoreRows(rows))
        return;
    m_file.close();
    m_state = State::InMemory;
    if (m_file.openInMemory())
        (void)m_file.restoreRows(rows);
}

void UserDefaults::writeStoreAgain()
{
    resetStatements();
    // Nothing more goes into the file that was: no checkpoint into what
    // now lies at the path.
    m_file.closeWithoutCheckpoint();
    startAgainFromHeld();
    qCInfo(lcStore).noquote() << "written again:" << m_file.path() << "- what was there:"
                              << (m_file.movedAsidePath().isEmpty() ? QStringLiteral("nothing")
                                                                    : m_file.movedAsidePath());
    if (m_rewriteTold)
        return;
    m_rewriteTold = true;
    QString problem = QCoreApplication::translate(
        "Store",
        "The notes file was removed or damaged by another program; Scrivlet wrote your notes "
        "again.");
    if (!isPersistent())
        problem += QCoreApplication::translate("Store", " It is kept in memory only until "
                                                        "Scrivlet quits.");
    qCCritical(lcStore).noquote() << problem;
    tell(problem);
}

void UserDefaults::takeArrivedStore()
{
    resetStatements();
    // The log is the old file's: replayed over the one that arrived, it
    // would put the old notes back over the new ones.
    m_file.closeWithoutCheckpoint();
    const bool logMoved = m_file.moveLogAside(QStringLiteral("log-of-replaced-file"));
    const QString oldLog = m_file.movedLogPath();
    if (!logMoved)
        qCWarning(lcStore).noquote() << "could not move the old log aside:" << oldLog;
    if (m_file.open() != SqliteFile::OpenResult::Ok) {
        m_file.close();
        startAgainFromHeld();
        return;
    }
    (void)prepareStatements();
    const std::vector<SqliteFile::Row> rows = m_file.readableRows();
    QHash<QByteArray, SqliteFile::Row> arrived;
    for (const SqliteFile::Row &row : rows)
        arrived.insert(row.key, row);
    m_arrived.clear();
    for (auto it = m_held.cbegin(); it != m_held.cend(); ++it) {
        if (arrived.value(it.key()) != it.value())
            m_arrived.insert(it.key());
    }
    for (auto it = arrived.cbegin(); it != arrived.cend(); ++it) {
        if (!m_held.contains(it.key()))
            m_arrived.insert(it.key());
    }
    m_held = std::move(arrived);
    qCInfo(lcStore).noquote() << "another store in place of" << m_file.path()
                              << "- the old log moved to" << oldLog;
    const QString problem = QCoreApplication::translate(
        "Store", "Another copy of the notes file was put in place (by a sync or backup tool, "
                 "say); Scrivlet now shows its notes. What you typed since it arrived is shown "
                 "below the note, behind a marker line.");
    qCWarning(lcStore).noquote() << problem;
    tell(problem);
}

void UserDefaults::startNewLog()
{
    // What the removed log holds goes into the file through the connection
    // that still has it open; then a log at the path takes the writes.
    if (!m_file.checkpointWhole())
        return; // a reader holds it: tried again at the next write or checkpoint
    resetStatements();
    m_file.closeWithoutCheckpoint(); // (a close would remove whatever the path names now)
    // A log another program put in its place was not written over this
    // file's pages: kept, never replayed over them.
    if (QFileInfo(m_file.path() + QStringLiteral("-wal")).size() > 0 &&
        m_file.moveLogAside(QStringLiteral("log-of-another-file")))
        qCWarning(lcStore).noquote() << "a log put beside" << m_file.path()
                                     << "by another program was moved to" << m_file.movedLogPath();
    if (m_file.open() != SqliteFile::OpenResult::Ok) {
        m_file.close();
        startAgainFromHeld();
        return;
    }
    (void)prepareStatements();
    qCInfo(lcStore).noquote() << "the log beside" << m_file.path()
                              << "was removed or replaced by another program; its writes are in "
                                 "the file, and a new log is started";
}

bool UserDefaults::retryOpening()
{
    if (!isWaitingForFile())
        return isPersistent();
    resetStatements();
    m_state = State::InMemory;
    m_unreadableReason.clear();
    m_openingProblem.clear();
    m_file.setOpenBusyTimeout(kRetryBusyTimeoutMs);
    openStore();
    if (!isWaitingForFile())
        qCInfo(lcStore).noquote() << "The notes file can be read again:" << m_file.path();
    return !isWaitingForFile();
}

bool UserDefaults::prepareStatements()
{
    (void)NoteVersions::attach(m_file.db()); // notes are stored without versions if it fails
    m_select = m_file.prepare(SqliteFile::selectSql, true);
    m_upsert = m_file.prepare(SqliteFile::upsertSql, true);
    m_delete = m_file.prepare(SqliteFile::deleteSql, true);
    return m_select && m_upsert && m_delete;
}

QString UserDefaults::movedAsideProblem(const std::vector<SqliteFile::Row> &read) const
{
    // A table without a key may hold one twice; the store keeps one of each
    // (the last), and the message counts what it kept.
    QSet<QByteArray> keys;
    for (const SqliteFile::Row &row : read)
        keys.insert(row.key);
    QString problem =
        QCoreApplication::translate(
            "Store", "The store file %1 was damaged. It was moved to %2 and a fresh store "
                     "was started with what could still be read (entries kept: %3).")
            .arg(m_file.path(), m_file.movedAsidePath())
            .arg(keys.size());
    if (const qsizetype twice = qsizetype(read.size()) - keys.size(); twice > 0)
        problem += QCoreApplication::translate(
                       "Store", " Entries under a key found more than once: %1, kept only in the "
                                "moved file (the last of each key was kept).")
                       .arg(twice);
    return problem;
}

int UserDefaults::runWithSalvage(const std::function<int()> &step)
{
    const int rc = step();
    // A damaged file must not read as "nothing stored" (a later save would
    // replace a note still in there), nor refuse every write: salvage first.
    if (!SqliteFile::isNotADatabase(rc) || !salvage())
        return rc;
    return step();
}

sqlite3_stmt *UserDefaults::lookup(QAnyStringView key)
{
    const QByteArray keyBytes = key.toString().toUtf8();
    m_arrived.remove(keyBytes); // what arrived is seen now: typing goes over it
    const int rc = runWithSalvage([&] {
        sqlite3_stmt *statement = m_select.get();
        if (!statement)
            return SQLITE_MISUSE;
        sqlite3_reset(statement);
        sqlite3_bind_text(statement, 1, keyBytes.constData(), int(keyBytes.size()),
                          SQLITE_TRANSIENT);
        const int stepped = sqlite3_step(statement);
        if (stepped != SQLITE_ROW)
            sqlite3_reset(statement);
        return stepped;
    });
    if (rc == SQLITE_ROW)
        return m_select.get();
    if (rc != SQLITE_DONE && m_select)
        qCWarning(lcStore) << "read failed:" << sqlite3_errmsg(m_file.db());
    return nullptr;
}

std::optional<UserDefaults::Kind> UserDefaults::storedKind(sqlite3_stmt *row)
{
    return kindFromName(reinterpret_cast<const char *>(sqlite3_column_text(row, 0)));
}

sqlite3_stmt *UserDefaults::selectRow(QAnyStringView key, Kind kind)
{
    sqlite3_stmt *row = lookup(key);
    if (row && storedKind(row) != kind) {
        sqlite3_reset(row);
        return nullptr;
    }
    return row;
}

template <typename Read>
auto UserDefaults::readValue(QAnyStringView key, Kind kind, Read read)
    -> std::optional<decltype(read(nullptr))>
{
    const RowReset row(selectRow(key, kind));
    if (!row)
        return std::nullopt;
    return read(row.get());
}

bool UserDefaults::contains(QAnyStringView key)
{
    return kindForKey(key).has_value();
}

std::optional<UserDefaults::Kind> UserDefaults::kindForKey(QAnyStringView key)
{
    const RowReset row(lookup(key));
    if (!row)
        return std::nullopt;
    return storedKind(row.get());
}

std::optional<QString> UserDefaults::stringForKey(QAnyStringView key)
{
    return readValue(key, Kind::Text, [](sqlite3_stmt *statement) {
        if (sqlite3_column_type(statement, 1) == SQLITE_BLOB) {
            // Text that is not valid UTF-16 is kept as its raw UTF-16 code units.
            const auto *units = static_cast<const char16_t *>(sqlite3_column_blob(statement, 1));
            const int bytes = sqlite3_column_bytes(statement, 1);
            return QString(reinterpret_cast<const QChar *>(units), bytes / 2);
        }
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, 1));
        return Utf8::text(QByteArrayView(text, sqlite3_column_bytes(statement, 1)));
    });
}

std::optional<QString> UserDefaults::valueAsText(QAnyStringView key)
{
    const RowReset found(lookup(key));
    if (!found)
        return std::nullopt;
    sqlite3_stmt *row = found.get();
    QString value;
    const int bytes = sqlite3_column_bytes(row, 1);
    switch (sqlite3_column_type(row, 1)) {
    case SQLITE_NULL: break;
    case SQLITE_BLOB:
        value = storedKind(row) == Kind::Text
                    ? QString(static_cast<const QChar *>(sqlite3_column_blob(row, 1)), bytes / 2)
                    : Utf8::text(QByteArrayView(
                          static_cast<const char *>(sqlite3_column_blob(row, 1)), bytes));
        break;
    default:
        value = Utf8::text(
            QByteArrayView(reinterpret_cast<const char *>(sqlite3_column_text(row, 1)), bytes));
    }
    return value;
}

std::optional<qint64> UserDefaults::integerForKey(QAnyStringView key)
{
    return readValue(key, Kind::Integer,
                     [](sqlite3_stmt *row) { return qint64(sqlite3_column_int64(row, 1)); });
}

std::optional<double> UserDefaults::doubleForKey(QAnyStringView key)
{
    return readValue(key, Kind::Real,
                     [](sqlite3_stmt *row) { return sqlite3_column_double(row, 1); });
}

std::optional<bool> UserDefaults::boolForKey(QAnyStringView key)
{
    return readValue(key, Kind::Bool,
                     [](sqlite3_stmt *row) { return sqlite3_column_int64(row, 1) != 0; });
}

std::optional<QByteArray> UserDefaults::dataForKey(QAnyStringView key)
{
    return readValue(key, Kind::Data, [](sqlite3_stmt *row) {
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(row, 1));
        return QByteArray(bytes, sqlite3_column_bytes(row, 1));
    });
}

namespace {

SqliteFile::Row rowOf(QAnyStringView key, UserDefaults::Kind kind, int type)
{
    SqliteFile::Row row;
    row.key = key.toString().toUtf8();
    row.kind = kindName(kind);
    row.type = type;
    return row;
}

// The text a stored row of the text kind reads as.
QString textOfRow(const SqliteFile::Row &row)
{
    if (row.type == SQLITE_BLOB)
        return QString(reinterpret_cast<const QChar *>(row.bytes.constData()),
                       row.bytes.size() / 2);
    return Utf8::text(row.bytes);
}

// Valid UTF-8: the one form of its text, read and written again byte for
// byte. The bytes then tell texts apart without decoding megabytes at every
// close.
bool isPlainUtf8(const SqliteFile::Row &row)
{
    return row.type == SQLITE_TEXT && QUtf8StringView(row.bytes).isValidUtf8();
}

// Whether two rows of the text kind read as the same text.
bool sameText(const SqliteFile::Row &a, const SqliteFile::Row &b)
{
    if (a.type == b.type && a.bytes == b.bytes)
        return true;
    if (isPlainUtf8(a) && isPlainUtf8(b))
        return false;
    return textOfRow(a) == textOfRow(b);
}

} // namespace

int UserDefaults::stepWrite(const WriteBatch::Write &write)
{
    sqlite3_stmt *statement = write.remove ? m_delete.get() : m_upsert.get();
    if (!statement)
        return SQLITE_MISUSE;
    sqlite3_reset(statement);
    const SqliteFile::Row row = rowFor(write); // bound, so kept until the step
    if (write.remove)
        sqlite3_bind_text(statement, 1, row.key.constData(), int(row.key.size()), SQLITE_STATIC);
    else
        SqliteFile::bindRow(statement, row);
    const int stepped = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return stepped;
}

int UserDefaults::runBatch(const WriteBatch &batch)
{
    if (!m_upsert || !m_delete)
        return SQLITE_MISUSE;
    const qsizetype bytes = batch.valueBytes();
    const bool roomy = bytes >= kRoomyValueBytes;
    if (roomy)
        m_file.makeRoomFor(bytes);
    const auto transaction = [&] {
        // IMMEDIATE: another program's lock shows here, before anything is written.
        int result = sqlite3_exec(m_file.db(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (result != SQLITE_OK)
            return result;
        result = SQLITE_DONE;
        for (const WriteBatch::Write &write : batch.writes()) {
            result = stepWrite(write);
            if (result != SQLITE_DONE)
                break;
        }
        if (result == SQLITE_DONE) {
            const int committed = sqlite3_exec(m_file.db(), "COMMIT", nullptr, nullptr, nullptr);
            if (committed == SQLITE_OK)
                return SQLITE_DONE;
            result = committed;
        }
        // All or nothing: a write refused halfway takes the others back.
        sqlite3_exec(m_file.db(), "ROLLBACK", nullptr, nullptr, nullptr);
        return result;
    };
    int rc = runWithSalvage(transaction);
    // Room for the new text but not also for the earlier version it would
    // keep (a full disk, a file size limit): the new text goes first.
    const int primary = rc & 0xff;
    const bool withoutVersion = (primary == SQLITE_FULL || primary == SQLITE_IOERR) &&
                                NoteVersions::setKeeping(m_file.db(), false);
    if (withoutVersion)
        rc = runWithSalvage(transaction);
    if (roomy)
        m_file.makeRoomFor(0);
    if (withoutVersion)
        (void)NoteVersions::setKeeping(m_file.db(), true);
    return rc;
}

bool UserDefaults::commit(const WriteBatch &given)
{
    if (given.isEmpty())
        return true;
    checkFileIsOurs();
    if (!m_upsert)
        return false;
    // Not typed over what arrived in our place: that stays, and the typing
    // is kept apart (the editor's recovery shows it below the note).
    WriteBatch batch;
    bool keptBack = false;
    for (const WriteBatch::Write &write : given.writes()) {
        if (m_arrived.contains(write.key) &&
            (write.remove || m_held.value(write.key) != rowFor(write))) {
            qCInfo(lcStore).noquote()
                << "not storing" << QString::fromUtf8(write.key) << "over the value that arrived";
            keptBack = true;
            continue;
        }
        batch.addWrite(write);
    }
    if (batch.isEmpty())
        return false;
    // Behind writes that wait for a lock, in order: a later write never
    // lands before an earlier one, nor is undone by it.
    // (Refused for another reason, what waited is let go.)
    if (!m_deferred.isEmpty())
        (void)storeDeferred(kRetryBusyTimeoutMs);
    if (!m_deferred.isEmpty()) {
        m_deferred.append(batch);
        return false;
    }
    const int rc = runBatch(batch);
    // When each commit returned on the monotonic clock: what a click to
    // stored takes, read by the benchmark. (Keys only; never a value.)
    qCDebug(lcStore).nospace().noquote()
        << "commit of " << batch.writes().size() << " writes ended at "
        << QString::number(
               double(std::chrono::steady_clock::now().time_since_epoch().count()) / 1e6, 'f', 3)
        << " ms, result " << rc;
    if (isPersistent() && SqliteFile::isBusy(rc) && QCoreApplication::instance()) {
        m_deferred.append(batch);
        m_deferredTimer.start();
    }
    if (rc == SQLITE_DONE)
        holdStored(batch);
    return noteWriteResult(rc, QString::fromUtf8(batch.writes().front().key)) && !keptBack;
}

SqliteFile::Row UserDefaults::rowFor(const WriteBatch::Write &write) const
{
    SqliteFile::Row row = rowOf(QString::fromUtf8(write.key), write.kind, SQLITE_NULL);
    if (write.remove)
        return row;
    switch (write.kind) {
    case Kind::Text: {
        row.type = write.blob ? SQLITE_BLOB : SQLITE_TEXT;
        row.bytes = write.bytes;
        // A value another program wrote, read as this text and not edited,
        // goes back byte for byte (invalid UTF-8, an odd-length blob would not).
        const auto held = m_held.constFind(write.key);
        if (held != m_held.cend() && held->kind == row.kind &&
            (held->type == SQLITE_TEXT || held->type == SQLITE_BLOB) && sameText(*held, row))
            return *held;
        break;
    }
    case Kind::Data:
        row.type = SQLITE_BLOB;
        row.bytes = write.bytes;
        break;
    case Kind::Integer:
    case Kind::Bool:
        row.type = SQLITE_INTEGER;
        row.integer = write.integer;
        break;
    case Kind::Real:
        row.type = SQLITE_FLOAT;
        row.real = write.real;
        break;
    }
    return row;
}

void UserDefaults::holdStored(const WriteBatch &batch)
{
    for (const WriteBatch::Write &write : batch.writes()) {
        if (write.remove)
            m_held.remove(write.key);
        else
            m_held.insert(write.key, rowFor(write));
        m_arrived.remove(write.key);
    }
}

bool UserDefaults::storeDeferredWithin(int waitMs)
{
    return m_deferred.isEmpty() || storeDeferred(waitMs);
}

bool UserDefaults::storeDeferred(int busyTimeoutMs)
{
    // From the event loop a short look at the lock, never a wait in it; at
    // quit, with no loop left to try again, a longer one.
    m_file.setWriteBusyTimeout(busyTimeoutMs);
    const int rc = runBatch(m_deferred);
    m_file.setWriteBusyTimeout(SqliteFile::writeBusyTimeoutMs);
    if (SqliteFile::isBusy(rc)) {
        m_deferredTimer.start();
        return false;
    }
    if (rc == SQLITE_DONE)
        holdStored(m_deferred);
    const bool stored = noteWriteResult(rc, QString::fromUtf8(m_deferred.writes().front().key));
    // Refused for another reason (a full disk): what waited is the callers'
    // to keep (the editor's recovery file), as for any refused write.
    m_deferred = WriteBatch();
    m_deferredTimer.stop();
    if (stored && m_deferredStoredHandler)
        m_deferredStoredHandler();
    return stored;
}

bool UserDefaults::noteWriteResult(int rc, QAnyStringView key)
{
    if (rc == SQLITE_DONE) {
        m_writeProblem.clear();
        // (Programs without an event loop check the log in at close.)
        if (isPersistent() && QCoreApplication::instance()) {
            const bool logOfSeveralIsBig =
                m_checkpointTimer.isActive() &&
                QFileInfo(m_file.path() + QStringLiteral("-wal")).size() > kCheckpointLogBytes;
            m_checkpointTimer.start(logOfSeveralIsBig ? 0 : kCheckpointDelayMs);
        }
        return true;
    }
    // The statement's reset may have cleared the connection's message ("not
    // an error"): the result code says what failed then.
    const char *reason = m_file.db() && sqlite3_errcode(m_file.db()) != SQLITE_OK
                             ? sqlite3_errmsg(m_file.db())
                             : sqlite3_errstr(rc);
    // The key is ours; the value may be a note, so it is never logged.
    qCDebug(lcStore).noquote() << "could not store" << key.toString() << "-" << reason;
    m_writeProblem = QCoreApplication::translate("Store", "Scrivlet cannot save to %1: %2.")
                         .arg(m_file.path(), QString::fromUtf8(reason));
    // Said once a run: a nearly full disk takes small writes and refuses big
    // ones, which would otherwise repeat the message at every close.
    if (!m_writeProblemTold) {
        m_writeProblemTold = true;
        qCCritical(lcStore).noquote() << m_writeProblem;
        if (m_problemHandler)
            m_problemHandler(m_writeProblem);
    }
    return false;
}

bool UserDefaults::salvage()
{
    if (!isPersistent())
        return false;
    const std::vector<SqliteFile::Row> read = m_file.readableRows();
    // What the program holds is newer than a damaged page can say.
    QHash<QByteArray, SqliteFile::Row> merged = m_held;
    for (const SqliteFile::Row &row : read) {
        if (!m_held.contains(row.key))
            merged.insert(row.key, row);
    }
    const std::vector<SqliteFile::Row> rows(merged.cbegin(), merged.cend());
    m_held = std::move(merged);
    resetStatements();
    putFreshStoreInPlace(rows);
    (void)prepareStatements();
    const QString problem =
        isPersistent()
            ? movedAsideProblem(read)
            : QCoreApplication::translate(
                  "Store", "The store file %1 was damaged, and Scrivlet could not put a fresh "
                           "store in its place (is the disk full?); it is left as it was. Your "
                           "notes are kept in memory only until Scrivlet quits.")
                  .arg(m_file.path());
    qCCritical(lcStore).noquote() << problem;
    if (m_problemHandler)
        m_problemHandler(problem);
    return true;
}

bool UserDefaults::holdsInexactText(QAnyStringView key) const
{
    const auto it = m_held.constFind(key.toString().toUtf8());
    if (it == m_held.cend() || it->kind != kindName(Kind::Text))
        return false;
    if (it->type == SQLITE_BLOB)
        return it->bytes.size() % 2 != 0;
    return it->type == SQLITE_TEXT && !isPlainUtf8(*it);
}

bool UserDefaults::setString(QAnyStringView key, const QString &value)
{
    WriteBatch batch;
    batch.setString(key, value);
    return commit(batch);
}

bool UserDefaults::setInteger(QAnyStringView key, qint64 value)
{
    WriteBatch batch;
    batch.setInteger(key, value);
    return commit(batch);
}

bool UserDefaults::setDouble(QAnyStringView key, double value)
{
    WriteBatch batch;
    batch.setDouble(key, value);
    return commit(batch);
}

bool UserDefaults::setBool(QAnyStringView key, bool value)
{
    WriteBatch batch;
    batch.setBool(key, value);
    return commit(batch);
}

bool UserDefaults::setData(QAnyStringView key, const QByteArray &value)
{
    WriteBatch batch;
    batch.setData(key, value);
    return commit(batch);
}

bool UserDefaults::setStoredValue(QAnyStringView key, const SqliteFile::Row &value)
{
    WriteBatch batch;
    batch.setStored(key, kindFromName(value.kind.constData()).value_or(Kind::Text), value.bytes,
                    value.type == SQLITE_BLOB);
    return commit(batch);
}

bool UserDefaults::removeObject(QAnyStringView key)
{
    WriteBatch batch;
    batch.remove(key);
    return commit(batch);
}
