// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/UserDefaults.h"

#include "platform/Logging.h"
#include "platform/XdgPaths.h"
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
        if (!m_persistent)
            return;
        checkFileIsOurs();
        if (!m_file.checkpoint())
            m_checkpointTimer.start(); // a reader held the log: later
        else if (m_checkpointHandler)
            m_checkpointHandler();
    });
    openStore();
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
    if (result == SqliteFile::OpenResult::NotADatabase) {
        salvaged = m_file.readableRows(); // a damaged database may still hold readable notes
        m_file.close();
        m_file.moveAside();
        result = m_file.open();
    }
    if (result == SqliteFile::OpenResult::Busy) {
        m_file.close();
        // Neither memory mode nor a scratch: the notes are the file's, once it lets go.
        m_waiting = true;
        m_unreadable = true;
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
        m_unreadable =
            salvaged.empty() && (file.isSymLink() || (file.exists() && file.size() > 0) ||
                                 (file.exists() && !file.isFile()));
        if (m_unreadable) {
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
    m_persistent = true;
    m_file.restoreRows(salvaged);
    (void)prepareStatements();
    holdRows(m_file.readableRows());
    if (!m_file.movedAsidePath().isEmpty()) {
        m_openingProblem = movedAsideProblem(salvaged);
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
    if (!m_persistent)
        return;
    switch (m_file.standing()) {
    case SqliteFile::Standing::Ours: return;
    case SqliteFile::Standing::Replaced: takeArrivedStore(); return;
    case SqliteFile::Standing::Gone:
    case SqliteFile::Standing::Damaged: writeStoreAgain(); return;
    }
}

void UserDefaults::startAgainFromHeld()
{
    // What is there (and the log written for it) stays, aside.
    (void)m_file.moveAside();
    if (m_file.open() != SqliteFile::OpenResult::Ok) {
        m_file.close();
        m_persistent = false;
        (void)m_file.openInMemory();
    }
    m_file.restoreRows(heldRows());
    (void)prepareStatements();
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
    if (!m_persistent)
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

bool UserDefaults::retryOpening()
{
    if (!m_waiting)
        return m_persistent;
    resetStatements();
    m_waiting = false;
    m_unreadable = false;
    m_unreadableReason.clear();
    m_openingProblem.clear();
    m_file.setOpenBusyTimeout(kRetryBusyTimeoutMs);
    openStore();
    if (!m_waiting)
        qCInfo(lcStore).noquote() << "The notes file can be read again:" << m_file.path();
    return !m_waiting;
}

bool UserDefaults::prepareStatements()
{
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

bool UserDefaults::contains(QAnyStringView key)
{
    return kindForKey(key).has_value();
}

std::optional<UserDefaults::Kind> UserDefaults::kindForKey(QAnyStringView key)
{
    sqlite3_stmt *row = lookup(key);
    if (!row)
        return std::nullopt;
    const auto kind = storedKind(row);
    sqlite3_reset(row);
    return kind;
}

std::optional<QString> UserDefaults::stringForKey(QAnyStringView key)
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

std::optional<QString> UserDefaults::valueAsText(QAnyStringView key)
{
    sqlite3_stmt *row = lookup(key);
    if (!row)
        return std::nullopt;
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
    sqlite3_reset(row);
    return value;
}

std::optional<qint64> UserDefaults::integerForKey(QAnyStringView key)
{
    sqlite3_stmt *statement = selectRow(key, Kind::Integer);
    if (!statement)
        return std::nullopt;
    const qint64 value = sqlite3_column_int64(statement, 1);
    sqlite3_reset(statement);
    return value;
}

std::optional<double> UserDefaults::doubleForKey(QAnyStringView key)
{
    sqlite3_stmt *statement = selectRow(key, Kind::Real);
    if (!statement)
        return std::nullopt;
    const double value = sqlite3_column_double(statement, 1);
    sqlite3_reset(statement);
    return value;
}

std::optional<bool> UserDefaults::boolForKey(QAnyStringView key)
{
    sqlite3_stmt *statement = selectRow(key, Kind::Bool);
    if (!statement)
        return std::nullopt;
    const bool value = sqlite3_column_int64(statement, 1) != 0;
    sqlite3_reset(statement);
    return value;
}

std::optional<QByteArray> UserDefaults::dataForKey(QAnyStringView key)
{
    sqlite3_stmt *statement = selectRow(key, Kind::Data);
    if (!statement)
        return std::nullopt;
    const auto *bytes = static_cast<const char *>(sqlite3_column_blob(statement, 1));
    const QByteArray value(bytes, sqlite3_column_bytes(statement, 1));
    sqlite3_reset(statement);
    return value;
}

bool UserDefaults::write(const SqliteFile::Row &row)
{
    const QString key = QString::fromUtf8(row.key);
    checkFileIsOurs();
    if (!m_upsert)
        return false;
    // Not typed over what arrived in our place: that stays, and the typing
    // is kept apart (the editor's recovery shows it below the note).
    if (m_arrived.contains(row.key) && m_held.value(row.key) != row) {
        qCInfo(lcStore).noquote() << "not storing" << key << "over the value that arrived";
        return false;
    }
    const bool roomy = row.bytes.size() >= kRoomyValueBytes;
    if (roomy)
        m_file.makeRoomFor(row.bytes.size());
    const int rc = runWithSalvage([&] {
        sqlite3_stmt *statement = m_upsert.get();
        if (!statement)
            return SQLITE_MISUSE;
        sqlite3_reset(statement);
        SqliteFile::bindRow(statement, row);
        const int stepped = sqlite3_step(statement);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        return stepped;
    });
    if (roomy)
        m_file.makeRoomFor(0);
    if (rc == SQLITE_DONE) {
        m_held.insert(row.key, row);
        m_arrived.remove(row.key);
    }
    return noteWriteResult(rc, key);
}

bool UserDefaults::noteWriteResult(int rc, QAnyStringView key)
{
    if (rc == SQLITE_DONE) {
        m_writeProblem.clear();
        // (Programs without an event loop check the log in at close.)
        if (m_persistent && QCoreApplication::instance())
            m_checkpointTimer.start();
        return true;
    }
    // The key is ours; the value may be a note, so it is never logged.
    qCDebug(lcStore).noquote() << "could not store" << key.toString() << "-"
                               << sqlite3_errmsg(m_file.db());
    m_writeProblem = QCoreApplication::translate("Store", "Scrivlet cannot save to %1: %2.")
                         .arg(m_file.path(), QString::fromUtf8(sqlite3_errmsg(m_file.db())));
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
    if (!m_persistent)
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
    m_file.close();
    m_file.moveAside();
    if (m_file.open() != SqliteFile::OpenResult::Ok) {
        m_persistent = false;
        (void)m_file.openInMemory();
    }
    m_file.restoreRows(rows);
    (void)prepareStatements();
    const QString problem =
        movedAsideProblem(read) +
        (m_persistent ? QString()
                      : QCoreApplication::translate("Store", " It is kept in memory only until "
                                                             "Scrivlet quits."));
    qCCritical(lcStore).noquote() << problem;
    if (m_problemHandler)
        m_problemHandler(problem);
    return true;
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
    return QString::fromUtf8(row.bytes);
}

} // namespace

bool UserDefaults::holdsInexactText(QAnyStringView key) const
{
    const auto it = m_held.constFind(key.toString().toUtf8());
    if (it == m_held.cend() || it->kind != kindName(Kind::Text))
        return false;
    if (it->type == SQLITE_BLOB)
        return it->bytes.size() % 2 != 0;
    return it->type == SQLITE_TEXT && Utf8::exact(textOfRow(*it)) != it->bytes;
}

bool UserDefaults::setString(QAnyStringView key, const QString &value)
{
    // A value another program wrote, read as this text and not edited, goes
    // back byte for byte (invalid UTF-8, an odd-length blob would not).
    const auto held = m_held.constFind(key.toString().toUtf8());
    if (held != m_held.cend() && held->kind == kindName(Kind::Text) &&
        (held->type == SQLITE_TEXT || held->type == SQLITE_BLOB) && textOfRow(*held) == value)
        return write(*held);
    std::optional<QByteArray> utf8 = Utf8::exact(value);
    SqliteFile::Row row = rowOf(key, Kind::Text, utf8 ? SQLITE_TEXT : SQLITE_BLOB);
    // Text that is not valid UTF-16 is kept as its raw code units.
    row.bytes = utf8 ? std::move(*utf8)
                     : QByteArray(reinterpret_cast<const char *>(value.utf16()), value.size() * 2);
    return write(row);
}

bool UserDefaults::setInteger(QAnyStringView key, qint64 value)
{
    SqliteFile::Row row = rowOf(key, Kind::Integer, SQLITE_INTEGER);
    row.integer = value;
    return write(row);
}

bool UserDefaults::setDouble(QAnyStringView key, double value)
{
    SqliteFile::Row row = rowOf(key, Kind::Real, SQLITE_FLOAT);
    row.real = value;
    return write(row);
}

bool UserDefaults::setBool(QAnyStringView key, bool value)
{
    SqliteFile::Row row = rowOf(key, Kind::Bool, SQLITE_INTEGER);
    row.integer = value ? 1 : 0;
    return write(row);
}

bool UserDefaults::setData(QAnyStringView key, const QByteArray &value)
{
    SqliteFile::Row row = rowOf(key, Kind::Data, SQLITE_BLOB);
    row.bytes = value;
    return write(row);
}

bool UserDefaults::removeObject(QAnyStringView key)
{
    checkFileIsOurs();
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
    if (rc == SQLITE_DONE)
        m_held.remove(keyBytes);
    return noteWriteResult(rc, key);
}
