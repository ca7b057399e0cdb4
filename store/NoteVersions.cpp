// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteVersions.h"

#include "platform/base/Logging.h"
#include "store/NoteTexts.h"
#include "store/UserDefaults.h"
#include "store/Utf8.h"

#include <sqlite3.h>

namespace {

constexpr int kPreviewChars = 400;

// value last: listing and thinning read the columns before it, never the
// (maybe megabytes of) text in its overflow pages.
constexpr char kTableSql[] =
    "CREATE TABLE note_versions(id INTEGER PRIMARY KEY, key TEXT NOT NULL, "
    "replaced_at INTEGER NOT NULL, size INTEGER NOT NULL, kind TEXT NOT NULL, value)";

// On the connection only (temp): the file carries no trigger, so any
// program, an older Scrivlet too, reads and writes it as a plain store.
// The replaced value is copied by SQLite itself, so it is the bytes that
// were stored, whatever they are.
QByteArray keepTriggerSql()
{
    return QByteArrayLiteral(
               "CREATE TEMP TRIGGER IF NOT EXISTS note_versions_keep AFTER UPDATE ON main.defaults "
               "WHEN (old.key = 'note' OR old.key GLOB 'note-*') "
               "AND (old.value IS NOT new.value OR old.kind IS NOT new.kind) BEGIN "
               "INSERT INTO note_versions(key, replaced_at, size, kind, value) "
               "VALUES(old.key, scrivlet_version_time(), length(CAST(old.value AS BLOB)), "
               "old.kind, old.value); "
               // A note this big keeps only the version just made.
               "DELETE FROM note_versions WHERE key = old.key "
               "AND id < (SELECT max(id) FROM note_versions) "
               "AND length(CAST(new.value AS BLOB)) > ") +
           QByteArray::number(NoteVersions::bigVersionBytes) + "; END";
}

// Ages are taken from the version just made. Hour and day buckets follow
// the clock (UTC), so a version kept as its hour's newest stays kept. The
// day tier holds the note's last days of changes, counted as made (by id),
// not a month by the clock: a clock set a year on, or put right after it
// was set back, would otherwise take every version in one write. A version
// timed after the one just made (the clock set back) is kept.
QByteArray thinTriggerSql()
{
    const QByteArray big = QByteArray::number(NoteVersions::bigVersionBytes);
    const QByteArray total = QByteArray::number(NoteVersions::totalBytes);
    const QByteArray days = QByteArray::number(NoteVersions::keptDays);
    return "CREATE TEMP TRIGGER IF NOT EXISTS note_versions_thin AFTER INSERT ON "
           "main.note_versions BEGIN "
           "DELETE FROM note_versions WHERE id IN (SELECT id FROM ("
           "SELECT id, size, bucket, nth, recency, "
           "dense_rank() OVER (PARTITION BY bucket GLOB 'd*' ORDER BY newest DESC) AS day "
           "FROM (SELECT id, size, bucket, "
           "row_number() OVER (PARTITION BY bucket ORDER BY id DESC) AS nth, "
           "row_number() OVER (ORDER BY id DESC) AS recency, "
           "max(id) OVER (PARTITION BY bucket) AS newest FROM ("
           "SELECT id, size, CASE "
           "WHEN new.replaced_at - replaced_at < 3600000 THEN 'v' || id "
           "WHEN new.replaced_at - replaced_at < 86400000 THEN 'h' || (replaced_at / 3600000) "
           "ELSE 'd' || (replaced_at / 86400000) END AS bucket "
           "FROM note_versions WHERE key = new.key))) "
           "WHERE nth > 1 OR (bucket GLOB 'd*' AND day > " +
           days + ") OR (recency > 1 AND size > " + big +
           ")); "
           // Then the bound on all of them, the oldest going first.
           "DELETE FROM note_versions WHERE id IN (SELECT id FROM ("
           "SELECT id, sum(size) OVER (ORDER BY id DESC) AS kept_through FROM note_versions) "
           "WHERE kept_through > " +
           total + " AND id <> new.id); END";
}

SqliteStatement prepared(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *raw = nullptr;
    if (!db || sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return {};
    }
    return SqliteStatement(raw);
}

// The table as made here and nothing on it: one of that name made by
// another program (an index, other columns) could refuse the rows the
// trigger adds, and with them the note's own write.
bool hasOurTable(sqlite3 *db)
{
    const SqliteStatement query =
        prepared(db, "SELECT type, sql FROM sqlite_master WHERE tbl_name = 'note_versions'");
    if (!query || sqlite3_step(query.get()) != SQLITE_ROW)
        return false;
    const bool ours = qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(query.get(), 0)),
                              "table") == 0 &&
                      qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(query.get(), 1)),
                              kTableSql) == 0;
    return ours && sqlite3_step(query.get()) == SQLITE_DONE;
}

void versionTime(sqlite3_context *context, int, sqlite3_value **)
{
    const auto *fake = static_cast<const qint64 *>(sqlite3_user_data(context));
    sqlite3_result_int64(context, fake ? *fake : QDateTime::currentMSecsSinceEpoch());
}

bool registerClock(sqlite3 *db, const qint64 *nowMs)
{
    return sqlite3_create_function_v2(db, "scrivlet_version_time", 0, SQLITE_UTF8,
                                      const_cast<qint64 *>(nowMs), versionTime, nullptr, nullptr,
                                      nullptr) == SQLITE_OK;
}

// A stored note value as text, read as UserDefaults reads a note.
QString decoded(const QByteArray &kind, int type, const char *bytes, int size)
{
    if (type == SQLITE_BLOB && kind == "text")
        return QString(reinterpret_cast<const QChar *>(bytes), size / 2);
    return Utf8::text(QByteArrayView(bytes, size));
}

// The text of a stepped row whose columns are kind, value.
QString textOf(sqlite3_stmt *row)
{
    const QByteArray kind(reinterpret_cast<const char *>(sqlite3_column_text(row, 0)));
    const int type = sqlite3_column_type(row, 1);
    const char *bytes = type == SQLITE_BLOB
                            ? static_cast<const char *>(sqlite3_column_blob(row, 1))
                            : reinterpret_cast<const char *>(sqlite3_column_text(row, 1));
    return decoded(kind, type, bytes, sqlite3_column_bytes(row, 1));
}

} // namespace

NoteVersions::NoteVersions(UserDefaults &defaults)
    : m_defaults(defaults)
{}

bool NoteVersions::attach(sqlite3 *db)
{
    if (!db)
        return false;
    // Without the table the triggers would make every note write fail.
    const SqliteStatement exists =
        prepared(db, "SELECT 1 FROM sqlite_master WHERE tbl_name = 'note_versions'");
    const bool made = exists && sqlite3_step(exists.get()) == SQLITE_ROW;
    if ((!made && sqlite3_exec(db, kTableSql, nullptr, nullptr, nullptr) != SQLITE_OK) ||
        !hasOurTable(db)) {
        qCWarning(lcStore) << "no earlier versions this run:" << sqlite3_errmsg(db);
        return false;
    }
    // The triggers live in the connection's temp schema: its pages would
    // otherwise take the 64 KB size of a new store's, and a megabyte of
    // cache for two triggers.
    const bool attached =
        sqlite3_exec(db, "PRAGMA temp.page_size=4096; PRAGMA temp.cache_size=-64", nullptr, nullptr,
                     nullptr) == SQLITE_OK &&
        registerClock(db, nullptr) &&
        sqlite3_exec(db, keepTriggerSql().constData(), nullptr, nullptr, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, thinTriggerSql().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!attached) {
        qCWarning(lcStore) << "no earlier versions this run:" << sqlite3_errmsg(db);
        (void)sqlite3_exec(db, "DROP TRIGGER IF EXISTS temp.note_versions_keep", nullptr, nullptr,
                           nullptr);
    }
    return attached;
}

bool NoteVersions::setKeeping(sqlite3 *db, bool keep)
{
    if (!db || !hasOurTable(db))
        return false;
    if (keep)
        return sqlite3_exec(db, keepTriggerSql().constData(), nullptr, nullptr, nullptr) ==
               SQLITE_OK;
    const SqliteStatement kept =
        prepared(db, "SELECT 1 FROM sqlite_temp_master WHERE name = 'note_versions_keep'");
    return kept && sqlite3_step(kept.get()) == SQLITE_ROW &&
           sqlite3_exec(db, "DROP TRIGGER temp.note_versions_keep", nullptr, nullptr, nullptr) ==
               SQLITE_OK;
}

void NoteVersions::setClock(const qint64 *nowMs)
{
    if (!registerClock(m_defaults.connection(), nowMs))
        qCWarning(lcStore) << "could not set the versions' clock";
}

std::vector<NoteVersions::Version> NoteVersions::versionsOf(qint64 note) const
{
    std::vector<Version> versions;
    const SqliteStatement query = prepared(
        m_defaults.connection(),
        "SELECT id, replaced_at, size, kind, typeof(value), substr(CAST(value AS BLOB), 1, ?2) "
        "FROM note_versions WHERE key = ?1 ORDER BY id DESC");
    if (!query)
        return versions;
    const QByteArray key = NoteTexts::keyForNote(note).toUtf8();
    sqlite3_stmt *row = query.get();
    sqlite3_bind_text(row, 1, key.constData(), int(key.size()), SQLITE_STATIC);
    // Bytes, not characters (SQLite's characters end at a NUL): enough for
    // the preview in UTF-8 and in UTF-16.
    sqlite3_bind_int(row, 2, kPreviewChars * 4);
    while (sqlite3_step(row) == SQLITE_ROW) {
        Version version;
        version.id = sqlite3_column_int64(row, 0);
        version.replacedAt = QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(row, 1));
        version.bytes = sqlite3_column_int64(row, 2);
        const QByteArray kind(reinterpret_cast<const char *>(sqlite3_column_text(row, 3)));
        const bool blob =
            qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(row, 4)), "blob") == 0;
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(row, 5));
        version.preview =
            decoded(kind, blob ? SQLITE_BLOB : SQLITE_TEXT, bytes, sqlite3_column_bytes(row, 5))
                .left(kPreviewChars);
        versions.push_back(std::move(version));
    }
    return versions;
}

SqliteStatement NoteVersions::listedRow(const Version &version, const QByteArray &key) const
{
    // Its id alone could name another note's version: in a store written
    // again, or put in place of the one the version was listed from.
    SqliteStatement query =
        prepared(m_defaults.connection(), "SELECT kind, value FROM note_versions "
                                          "WHERE id = ?1 AND key = ?2 AND replaced_at = ?3");
    if (!query)
        return query;
    sqlite3_stmt *row = query.get();
    sqlite3_bind_int64(row, 1, version.id);
    sqlite3_bind_text(row, 2, key.constData(), int(key.size()), SQLITE_STATIC);
    sqlite3_bind_int64(row, 3, version.replacedAt.toMSecsSinceEpoch());
    if (sqlite3_step(row) != SQLITE_ROW)
        query.reset();
    return query;
}

std::optional<QString> NoteVersions::text(const Version &version, qint64 note) const
{
    const QByteArray key = NoteTexts::keyForNote(note).toUtf8();
    const SqliteStatement query = listedRow(version, key);
    if (!query)
        return std::nullopt;
    return textOf(query.get());
}

bool NoteVersions::restore(const Version &version, qint64 note)
{
    const QByteArray key = NoteTexts::keyForNote(note).toUtf8();
    SqliteFile::Row value;
    {
        const SqliteStatement query = listedRow(version, key);
        if (!query)
            return false;
        sqlite3_stmt *row = query.get();
        value.kind = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(row, 0)));
        value.type = sqlite3_column_type(row, 1);
        const int size = sqlite3_column_bytes(row, 1);
        if (value.type == SQLITE_BLOB)
            value.bytes = QByteArray(static_cast<const char *>(sqlite3_column_blob(row, 1)), size);
        else
            value.bytes =
                QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(row, 1)), size);
    }
    // (The read is finished: the write below may replace this very row's neighbours.)
    return m_defaults.setStoredValue(QString::fromUtf8(key), value);
}

bool NoteVersions::isLastReplaced(qint64 note, const QString &text) const
{
    const SqliteStatement query =
        prepared(m_defaults.connection(), "SELECT kind, value FROM note_versions WHERE key = ?1 "
                                          "ORDER BY id DESC LIMIT 1");
    if (!query)
        return false;
    sqlite3_stmt *row = query.get();
    const QByteArray key = NoteTexts::keyForNote(note).toUtf8();
    sqlite3_bind_text(row, 1, key.constData(), int(key.size()), SQLITE_STATIC);
    if (sqlite3_step(row) != SQLITE_ROW)
        return false;
    return textOf(row) == text;
}

qint64 NoteVersions::storedBytes() const
{
    const SqliteStatement query =
        prepared(m_defaults.connection(), "SELECT total(size) FROM note_versions");
    return query && sqlite3_step(query.get()) == SQLITE_ROW
               ? qint64(sqlite3_column_double(query.get(), 0))
               : 0;
}
