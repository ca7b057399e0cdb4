// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/DailyCopies.h"

#include "platform/base/Logging.h"
#include "platform/base/SafeFile.h"
#include "store/SqliteFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr char kPrefix[] = "defaults-";
constexpr char kSuffix[] = ".sqlite";

// Ours only: defaults-YYYY-MM-DD.sqlite, ASCII digits where the date's are.
bool isCopyName(const QString &entry)
{
    const QLatin1String prefix(kPrefix);
    const QLatin1String suffix(kSuffix);
    constexpr qsizetype kDate = 10;
    if (entry.size() != prefix.size() + kDate + suffix.size() || !entry.startsWith(prefix) ||
        !entry.endsWith(suffix))
        return false;
    for (qsizetype i = 0; i < kDate; ++i) {
        const QChar c = entry.at(prefix.size() + i);
        const bool fits = i == 4 || i == 7 ? c == u'-' : c >= u'0' && c <= u'9';
        if (!fits)
            return false;
    }
    return true;
}

// A copy that SQLite finds whole, with the store's table in it.
bool isSound(const QString &path)
{
    sqlite3 *raw = nullptr;
    const QByteArray uri = "file:" + QFile::encodeName(path) + "?immutable=1";
    const int rc =
        sqlite3_open_v2(uri.constData(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    const SqliteHandle db(raw);
    if (rc != SQLITE_OK)
        return false;
    sqlite3_stmt *check = nullptr;
    if (sqlite3_prepare_v2(raw, "PRAGMA quick_check", -1, &check, nullptr) != SQLITE_OK)
        return false;
    const SqliteStatement owner(check);
    return sqlite3_step(check) == SQLITE_ROW &&
           qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)), "ok") == 0;
}

} // namespace

DailyCopies::DailyCopies(QString storePath, QString folder)
    : m_storePath(std::move(storePath))
    , m_folder(std::move(folder))
{}

QString DailyCopies::fileFor(QDate day) const
{
    return m_folder + u'/' + QLatin1String(kPrefix) + day.toString(Qt::ISODate) +
           QLatin1String(kSuffix);
}

QStringList DailyCopies::copies() const
{
    QStringList found;
    if (SafeFile::isLink(m_folder))
        return found;
    const QStringList entries = QDir(m_folder).entryList(QDir::Files, QDir::Name | QDir::Reversed);
    for (const QString &entry : entries) {
        if (isCopyName(entry))
            found << m_folder + u'/' + entry;
    }
    return found;
}

QStringList DailyCopies::copiesAsMade(QDate today) const
{
    QStringList all = copies();
    const QString target = fileFor(today);
    std::stable_partition(all.begin(), all.end(),
                          [&target](const QString &copy) { return copy <= target; });
    return all;
}

bool DailyCopies::keepTodaysCopy(QDate today, sqlite3 *store)
{
    const QString target = fileFor(today);
    if (QFileInfo::exists(target))
        return true;
    if (SafeFile::isLink(m_folder) || !SafeFile::makeFolders(m_folder))
        return false;
    SafeFile::restrictToOwner(m_folder);
    // Made whole beside it, then put in place: a copy cut short by a crash is
    // never taken for a good one.
    const QString part =
        m_folder + QStringLiteral("/.") + QFileInfo(target).fileName() + QStringLiteral(".part");
    const QByteArray partBytes = QFile::encodeName(part);
    (void)::unlink(partBytes.constData());
    const int fd =
        ::open(partBytes.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    SafeFile::giveToFolderOwner(part);

    sqlite3 *rawSource = store;
    sqlite3 *rawCopy = nullptr;
    // Read-only, through the store's log: what the program stored last. (A
    // store held exclusively, on a filesystem with no shared memory maps,
    // is read through its own connection: it lets no other in.)
    int rc = SQLITE_OK;
    SqliteHandle source;
    if (!store) {
        rc = sqlite3_open_v2(QFile::encodeName(m_storePath).constData(), &rawSource,
                             SQLITE_OPEN_READONLY, nullptr);
        source.reset(rawSource);
        sqlite3_busy_timeout(rawSource, 100);
    }
    if (rc == SQLITE_OK)
        rc = sqlite3_open_v2(partBytes.constData(), &rawCopy, SQLITE_OPEN_READWRITE, nullptr);
    SqliteHandle copy(rawCopy);
    bool done = false;
    if (rc == SQLITE_OK) {
        if (sqlite3_backup *backup = sqlite3_backup_init(rawCopy, "main", rawSource, "main")) {
            rc = sqlite3_backup_step(backup, -1);
            done = sqlite3_backup_finish(backup) == SQLITE_OK && rc == SQLITE_DONE;
        }
    }
    copy.reset();
    done = done && isSound(part) && QFile::rename(part, target);
    if (!done) {
        (void)::unlink(partBytes.constData());
        qCWarning(lcStore).noquote() << "could not make today's copy of the store in" << m_folder;
        return false;
    }
    // The oldest go, those named after today first (by name alone, each copy
    // made after the clock was set back went as soon as it was made).
    const QStringList all = copiesAsMade(today);
    for (qsizetype i = keptCopies; i < all.size(); ++i)
        (void)::unlink(QFile::encodeName(all[i]).constData());
    qCInfo(lcStore).noquote() << "today's copy of the store:" << target;
    return true;
}

QString DailyCopies::restoreIfDamaged(QDate today)
{
    m_restoreFailed = false;
    const QFileInfo store(m_storePath);
    if (!store.exists() || !store.isFile() || store.isSymLink())
        return QString();
    SqliteFile file(m_storePath);
    // The usual start: a sound store with notes in it, told by a look at it
    // alone (the store opens it for writing next; twice cost a start 4 ms).
    if (file.readsAsStoreWithRows())
        return QString();
    std::vector<SqliteFile::Row> readable;
    bool damaged = false;
    if (store.size() > 0) {
        const SqliteFile::OpenResult opened = file.open();
        if (opened == SqliteFile::OpenResult::NotADatabase) {
            damaged = true;
            readable = file.readableRows();
        } else if (opened != SqliteFile::OpenResult::Ok || !file.readableRows().empty()) {
            return QString(); // sound (or locked, or not ours to judge): left to the store
        }
        file.close();
    }
    // Damaged, or emptied (no bytes, or no row): the newest copy that is sound.
    const QString copy = newestUsableCopy(today);
    if (copy.isEmpty())
        return QString();
    const std::vector<SqliteFile::Row> rows = SqliteFile(copy).rowsReadWithoutWriting();
    const QString found = damaged ? QCoreApplication::translate("Store", "damaged")
                                  : QCoreApplication::translate("Store", "empty");
    const QString taken = QLocale().toString(QFileInfo(copy).lastModified(), QLocale::ShortFormat);
    // What the damaged file still says is newer: written after the copy's
    // rows, in the same transaction.
    std::vector<SqliteFile::Row> restoring = rows;
    restoring.insert(restoring.end(), readable.cbegin(), readable.cend());
    QString problem;
    if (!file.replaceWith(restoring)) {
        // No room for them (a full disk): the file found stays as it is,
        // for the store to read what it can, rather than an empty store
        // standing for the notes.
        m_restoreFailed = true;
        problem = QCoreApplication::translate(
                      "Store", "The notes file %1 was %2, and Scrivlet could not restore your "
                               "notes from its copy of %3 (is the disk full?). The copy is "
                               "kept as %4.")
                      .arg(m_storePath, found, taken, copy);
    } else {
        problem = QCoreApplication::translate(
                      "Store", "The notes file %1 was %2. Scrivlet restored your notes from "
                               "its copy of %3 (entries: %4); the file found was kept as %5.")
                      .arg(m_storePath, found, taken)
                      .arg(rows.size())
                      .arg(file.movedAsidePath());
    }
    qCCritical(lcStore).noquote() << problem;
    return problem;
}

QString DailyCopies::newestUsableCopy(QDate today) const
{
    for (const QString &copy : copiesAsMade(today)) {
        if (isSound(copy) && !SqliteFile(copy).rowsReadWithoutWriting().empty())
            return copy;
    }
    return QString();
}
