// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/UserDefaults.h"

#include "platform/Logging.h"
#include "platform/XdgPaths.h"
#include "store/NoteVersions.h"
#include "store/Utf8.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <sqlite3.h>

namespace {

constexpr int kCheckpointDelayMs = 3000; // a pause in use, not a pause in typing
// From this size a value makes room for itself in the page cache while it
// is written (a few of its pages would fill the cache).
constexpr qsizetype kRoomyValueBytes = 128 * 1024;
constexpr int kRetryBusyTimeoutMs = 50; // a retry from the event loop: it is waiting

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
        if (isPersistent() && !m_file.checkpoint())
            m_checkpointTimer.start(); // a reader held the log: later
    });
    openStore();
}

UserDefaults::UserDefaults(const QString &path, ReadOnly)
    : m_file(path)
{
    const std::vector<SqliteFile::Row> rows = m_file.rowsReadWithoutWriting();
    const QFileInfo file(path);
    // A file that is there but gives nothing is no empty store: its notes
    // would read as the default texts.
    const bool unreadable =
        rows.empty() && (file.isSymLink() || (file.exists() && !file.isFile()) ||
                         (file.exists() && file.size() > 0));
    m_state = unreadable ? State::Unreadable : State::InMemory;
    if (unreadable)
        m_unreadableReason =
            QCoreApplication::translate("Store", "%1 could not be read.").arg(path);
    if (m_file.openInMemory())
        m_file.restoreRows(rows);
    (void)prepareStatements();
}

std::unique_ptr<UserDefaults> UserDefaults::readOnlyCopy(const QString &path)
{
    return std::unique_ptr<UserDefaults>(new UserDefaults(path, ReadOnly{}));
}

UserDefaults::~UserDefaults()
{
    m_select.reset();
    m_upsert.reset();
    m_delete.reset();
}

void UserDefaults::openStore()
{
    SqliteFile::OpenResult result = m_file.open();
    std::vector<SqliteFile::Row> salvaged;
    if (result == SqliteFile::OpenResult::NotADatabase) {
        salvaged = m_file.readableRows(); // a damaged database may still hold readable notes
        m_file.close();
        m_file.moveAside();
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
        const QFileInfo file(m_file.path());
        const bool unreadable =
            salvaged.empty() && (file.isSymLink() || (file.exists() && file.size() > 0) ||
                                 (file.exists() && !file.isFile()));
        m_state = unreadable ? State::Unreadable : State::InMemory;
        if (unreadable) {
            m_unreadableReason =
                !m_file.refusal().isEmpty() ? m_file.refusal() + u'.'
                : !file.isReadable()
                    ? QCoreApplication::translate("Store", "%1 is not open to you (another user's "
                                                           "file, or no read permission).")
                          .arg(m_file.path())
                    : QCoreApplication::translate("Store", "%1 could not be opened.")
                          .arg(m_file.path());
        }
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
            m_file.restoreRows(salvaged);
        (void)prepareStatements();
        return;
    }
    m_state = State::Persistent;
    m_file.restoreRows(salvaged);
    (void)prepareStatements();
    if (!m_file.movedAsidePath().isEmpty()) {
        m_openingProblem = movedAsideProblem(salvaged.size());
        qCCritical(lcStore).noquote() << m_openingProblem;
    }
}

bool UserDefaults::retryOpening()
{
    if (!isWaitingForFile())
        return isPersistent();
    m_select.reset();
    m_upsert.reset();
    m_delete.reset();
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

QString UserDefaults::movedAsideProblem(size_t kept) const
{
    return QCoreApplication::translate(
               "Store", "The store file %1 was damaged. It was moved to %2 and a fresh store "
                        "was started with what could still be read (entries kept: %3).")
        .arg(m_file.path(), m_file.movedAsidePath())
        .arg(kept);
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
        return QString::fromUtf8(text, sqlite3_column_bytes(statement, 1));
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
        value =
            storedKind(row) == Kind::Text
                ? QString(static_cast<const QChar *>(sqlite3_column_blob(row, 1)), bytes / 2)
                : QString::fromUtf8(static_cast<const char *>(sqlite3_column_blob(row, 1)), bytes);
        break;
    default:
        value =
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(row, 1)), bytes);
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

bool UserDefaults::write(QAnyStringView key, Kind kind,
                         const std::function<void(sqlite3_stmt *)> &bindValue, qsizetype valueBytes)
{
    if (!m_upsert)
        return false;
    m_boundKey = key.toString().toUtf8();
    const bool roomy = valueBytes >= kRoomyValueBytes;
    if (roomy)
        m_file.makeRoomFor(valueBytes);
    const auto step = [&] {
        sqlite3_stmt *statement = m_upsert.get();
        if (!statement)
            return SQLITE_MISUSE;
        sqlite3_reset(statement);
        sqlite3_bind_text(statement, 1, m_boundKey.constData(), int(m_boundKey.size()),
                          SQLITE_STATIC);
        sqlite3_bind_text(statement, 2, kindName(kind), -1, SQLITE_STATIC);
        bindValue(statement);
        const int stepped = sqlite3_step(statement);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        return stepped;
    };
    int rc = runWithSalvage(step);
    // Room for the new text but not also for the earlier version it would
    // keep (a full disk, a file size limit): the new text goes first.
    const int primary = rc & 0xff;
    const bool withoutVersion = (primary == SQLITE_FULL || primary == SQLITE_IOERR) &&
                                NoteVersions::setKeeping(m_file.db(), false);
    if (withoutVersion)
        rc = runWithSalvage(step);
    if (roomy)
        m_file.makeRoomFor(0);
    const bool stored = noteWriteResult(rc, key);
    if (withoutVersion)
        (void)NoteVersions::setKeeping(m_file.db(), true); // (after the error is read)
    return stored;
}

bool UserDefaults::noteWriteResult(int rc, QAnyStringView key)
{
    if (rc == SQLITE_DONE) {
        m_writeProblem.clear();
        // (Programs without an event loop check the log in at close.)
        if (isPersistent() && QCoreApplication::instance())
            m_checkpointTimer.start();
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
    const std::vector<SqliteFile::Row> rows = m_file.readableRows();
    m_select.reset();
    m_upsert.reset();
    m_delete.reset();
    m_file.close();
    m_file.moveAside();
    if (m_file.open() != SqliteFile::OpenResult::Ok) {
        m_state = State::InMemory;
        (void)m_file.openInMemory();
    }
    m_file.restoreRows(rows);
    (void)prepareStatements();
    const QString problem =
        movedAsideProblem(rows.size()) +
        (isPersistent() ? QString()
                        : QCoreApplication::translate("Store", " It is kept in memory only until "
                                                               "Scrivlet quits."));
    qCCritical(lcStore).noquote() << problem;
    if (m_problemHandler)
        m_problemHandler(problem);
    return true;
}

bool UserDefaults::setString(QAnyStringView key, const QString &value)
{
    const std::optional<QByteArray> utf8 = Utf8::exact(value);
    return write(
        key, Kind::Text,
        [&](sqlite3_stmt *statement) {
            if (utf8) {
                sqlite3_bind_text(statement, 3, utf8->constData(), int(utf8->size()),
                                  SQLITE_STATIC);
            } else {
                // Text that is not valid UTF-16 is kept as its raw code units.
                sqlite3_bind_blob(statement, 3, value.utf16(), int(value.size() * 2),
                                  SQLITE_STATIC);
            }
        },
        utf8 ? utf8->size() : value.size() * 2);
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
    return write(
        key, Kind::Data,
        [&](sqlite3_stmt *statement) {
            // An empty QByteArray has a null pointer, which SQLite would store as NULL.
            static const char empty = 0;
            sqlite3_bind_blob(statement, 3, value.isEmpty() ? &empty : value.constData(),
                              int(value.size()), SQLITE_STATIC);
        },
        value.size());
}

bool UserDefaults::setStoredValue(QAnyStringView key, const SqliteFile::Row &value)
{
    return write(
        key, kindFromName(value.kind.constData()).value_or(Kind::Text),
        [&](sqlite3_stmt *statement) {
            static const char empty = 0; // (a null pointer would store NULL)
            const char *bytes = value.bytes.isEmpty() ? &empty : value.bytes.constData();
            if (value.type == SQLITE_BLOB)
                sqlite3_bind_blob(statement, 3, bytes, int(value.bytes.size()), SQLITE_STATIC);
            else
                sqlite3_bind_text(statement, 3, bytes, int(value.bytes.size()), SQLITE_STATIC);
        },
        value.bytes.size());
}

bool UserDefaults::removeObject(QAnyStringView key)
{
    if (!m_delete)
        return false;
    const QByteArray keyBytes = key.toString().toUtf8();
    const int rc = runWithSalvage([&] {
        sqlite3_stmt *statement = m_delete.get();
        if (!statement)
            return SQLITE_MISUSE;
        sqlite3_reset(statement);
        sqlite3_bind_text(statement, 1, keyBytes.constData(), int(keyBytes.size()), SQLITE_STATIC);
        const int stepped = sqlite3_step(statement);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        return stepped;
    });
    return noteWriteResult(rc, key);
}
