#include "platform/UserDefaults.h"

#include "platform/Logging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kBusyTimeoutMs = 5000;

const char *kindName(UserDefaults::Kind kind)
{
    switch (kind) {
    case UserDefaults::Kind::Text:
        return "text";
    case UserDefaults::Kind::Integer:
        return "integer";
    case UserDefaults::Kind::Real:
        return "real";
    case UserDefaults::Kind::Bool:
        return "bool";
    case UserDefaults::Kind::Data:
        return "data";
    }
    return "";
}

std::optional<UserDefaults::Kind> kindFromName(const char *name)
{
    if (!name)
        return std::nullopt;
    for (auto kind : {UserDefaults::Kind::Text, UserDefaults::Kind::Integer,
                      UserDefaults::Kind::Real, UserDefaults::Kind::Bool,
                      UserDefaults::Kind::Data}) {
        if (qstrcmp(name, kindName(kind)) == 0)
            return kind;
    }
    return std::nullopt;
}

bool isNotADatabase(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Creates the file 0600 before SQLite does (SQLite would use 0644), and
// tightens an existing file or folder that was left looser.
void prepareLocation(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    const QByteArray file = QFile::encodeName(path);
    const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    ::chmod(file.constData(), 0600);
}

} // namespace

void UserDefaults::StatementDeleter::operator()(sqlite3_stmt *statement) const
{
    sqlite3_finalize(statement);
}

QString UserDefaults::defaultPath(const QString &bundleId)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
           bundleId + QStringLiteral("/defaults.sqlite");
}

UserDefaults::UserDefaults(const QString &path)
    : m_path(path)
{
    OpenResult result = openFile(path);
    if (result == OpenResult::NotADatabase) {
        closeDatabase();
        moveAside();
        result = openFile(path);
    }
    if (result != OpenResult::Ok) {
        closeDatabase();
        qCCritical(lcStore).noquote()
            << "Cannot open the store at" << path
            << "- notes and settings are kept in memory only until Scrivlet quits.";
        openInMemory();
        return;
    }
    m_persistent = true;
}

UserDefaults::~UserDefaults()
{
    closeDatabase();
}

UserDefaults::OpenResult UserDefaults::openFile(const QString &path)
{
    prepareLocation(path);
    const QByteArray file = QFile::encodeName(path);
    int rc = sqlite3_open_v2(file.constData(), &m_db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK)
        return OpenResult::Failed;
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(m_db, 1);

    const char *setup = "PRAGMA journal_mode=WAL;"
                        "PRAGMA synchronous=FULL;"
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
    probe.reset(raw);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(raw);
    if (isNotADatabase(rc))
        return OpenResult::NotADatabase;
    return OpenResult::Ok;
}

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
        const int rc = sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
        out.reset(raw);
        return rc == SQLITE_OK;
    };
    return prepare("SELECT kind, value FROM defaults WHERE key = ?1", m_select) &&
           prepare("INSERT OR REPLACE INTO defaults(key, kind, value) VALUES(?1, ?2, ?3)",
                   m_upsert) &&
           prepare("DELETE FROM defaults WHERE key = ?1", m_delete);
}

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

void UserDefaults::moveAside()
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = m_path + QStringLiteral(".corrupt-") + stamp;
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
    qCCritical(lcStore).noquote() << "The store file" << m_path
                                  << "is not a readable database; it was moved to" << target
                                  << "and a fresh store was started.";
}

sqlite3_stmt *UserDefaults::selectRow(QAnyStringView key, Kind kind) const
{
    sqlite3_stmt *statement = m_select.get();
    if (!statement)
        return nullptr;
    sqlite3_reset(statement);
    const QByteArray keyBytes = key.toString().toUtf8();
    sqlite3_bind_text(statement, 1, keyBytes.constData(), int(keyBytes.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(statement);
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE)
            qCWarning(lcStore) << "read failed:" << sqlite3_errmsg(m_db);
        sqlite3_reset(statement);
        return nullptr;
    }
    const auto stored = kindFromName(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    if (stored != kind) {
        sqlite3_reset(statement);
        return nullptr;
    }
    return statement;
}

bool UserDefaults::contains(QAnyStringView key) const
{
    return kindForKey(key).has_value();
}

std::optional<UserDefaults::Kind> UserDefaults::kindForKey(QAnyStringView key) const
{
    sqlite3_stmt *statement = m_select.get();
    if (!statement)
        return std::nullopt;
    sqlite3_reset(statement);
    const QByteArray keyBytes = key.toString().toUtf8();
    sqlite3_bind_text(statement, 1, keyBytes.constData(), int(keyBytes.size()), SQLITE_TRANSIENT);
    std::optional<Kind> kind;
    if (sqlite3_step(statement) == SQLITE_ROW)
        kind = kindFromName(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    sqlite3_reset(statement);
    return kind;
}

std::optional<QString> UserDefaults::stringForKey(QAnyStringView key) const
{
    sqlite3_stmt *statement = selectRow(key, Kind::Text);
    if (!statement)
        return std::nullopt;
    QString value;
    if (sqlite3_column_type(statement, 1) == SQLITE_BLOB) {
        // Text that is not valid UTF-16 is kept as its raw UTF-16 code units.
        const auto *units = static_cast<const char16_t *>(sqlite3_column_blob(statement, 1));
        const int bytes = sqlite3_column_bytes(statement, 1);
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
    const auto *bytes = static_cast<const char *>(sqlite3_column_blob(statement, 1));
    const QByteArray value(bytes, sqlite3_column_bytes(statement, 1));
    sqlite3_reset(statement);
    return value;
}

sqlite3_stmt *UserDefaults::beginWrite(QAnyStringView key, Kind kind)
{
    sqlite3_stmt *statement = m_upsert.get();
    if (!statement)
        return nullptr;
    sqlite3_reset(statement);
    m_boundKey = key.toString().toUtf8();
    sqlite3_bind_text(statement, 1, m_boundKey.constData(), int(m_boundKey.size()), SQLITE_STATIC);
    sqlite3_bind_text(statement, 2, kindName(kind), -1, SQLITE_STATIC);
    return statement;
}

bool UserDefaults::finishWrite(sqlite3_stmt *statement, QAnyStringView key)
{
    const int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (rc != SQLITE_DONE) {
        // The key is ours; the value may be a note, so it is never logged.
        qCWarning(lcStore).noquote() << "could not store" << key.toString() << "-"
                                     << sqlite3_errmsg(m_db);
        return false;
    }
    return true;
}

bool UserDefaults::setString(QAnyStringView key, const QString &value)
{
    sqlite3_stmt *statement = beginWrite(key, Kind::Text);
    if (!statement)
        return false;
    QByteArray utf8;
    if (QStringView(value).isValidUtf16()) {
        utf8 = value.toUtf8();
        sqlite3_bind_text(statement, 3, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
    } else {
        sqlite3_bind_blob(statement, 3, value.utf16(), int(value.size() * 2), SQLITE_STATIC);
    }
    return finishWrite(statement, key);
}

bool UserDefaults::setInteger(QAnyStringView key, qint64 value)
{
    sqlite3_stmt *statement = beginWrite(key, Kind::Integer);
    if (!statement)
        return false;
    sqlite3_bind_int64(statement, 3, value);
    return finishWrite(statement, key);
}

bool UserDefaults::setDouble(QAnyStringView key, double value)
{
    sqlite3_stmt *statement = beginWrite(key, Kind::Real);
    if (!statement)
        return false;
    sqlite3_bind_double(statement, 3, value);
    return finishWrite(statement, key);
}

bool UserDefaults::setBool(QAnyStringView key, bool value)
{
    sqlite3_stmt *statement = beginWrite(key, Kind::Bool);
    if (!statement)
        return false;
    sqlite3_bind_int(statement, 3, value ? 1 : 0);
    return finishWrite(statement, key);
}

bool UserDefaults::setData(QAnyStringView key, const QByteArray &value)
{
    sqlite3_stmt *statement = beginWrite(key, Kind::Data);
    if (!statement)
        return false;
    // An empty QByteArray has a null pointer, which SQLite would store as NULL.
    static const char empty = 0;
    sqlite3_bind_blob(statement, 3, value.isEmpty() ? &empty : value.constData(),
                      int(value.size()), SQLITE_STATIC);
    return finishWrite(statement, key);
}

bool UserDefaults::removeObject(QAnyStringView key)
{
    sqlite3_stmt *statement = m_delete.get();
    if (!statement)
        return false;
    sqlite3_reset(statement);
    const QByteArray keyBytes = key.toString().toUtf8();
    sqlite3_bind_text(statement, 1, keyBytes.constData(), int(keyBytes.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (rc != SQLITE_DONE) {
        qCWarning(lcStore).noquote() << "could not remove" << key.toString() << "-"
                                     << sqlite3_errmsg(m_db);
        return false;
    }
    return true;
}
