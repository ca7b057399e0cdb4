// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include "platform/base/InstanceLock.h"
#include "platform/base/SafeFile.h"
#include "store/DailyCopies.h"
#include "store/NoteAppend.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

mode_t modeOf(const QString &path)
{
    struct stat info
    {
    };
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Runs body in a forked child (limits and identity changes stay there);
// returns the child's exit status, 0 when every check in it held.
int inChild(const std::function<int()> &body)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

// Root passes every permission check: the child drops to nobody first.
bool becomeUnprivileged(const QString &tree)
{
    if (::geteuid() != 0)
        return true;
    constexpr uid_t kNobody = 65534;
    QDirIterator it(tree, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    bool given = ::chown(QFile::encodeName(tree).constData(), kNobody, kNobody) == 0;
    while (it.hasNext())
        given = ::chown(QFile::encodeName(it.next()).constData(), kNobody, kNobody) == 0 && given;
    return given && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

// Whether a file in folder can be mapped shared and writable, as SQLite
// maps its log's index (the -shm file).
bool mapsShared(const QString &folder)
{
    const QByteArray probe = QFile::encodeName(folder + QStringLiteral("/probe"));
    const int fd = ::open(probe.constData(), O_RDWR | O_CREAT, 0600);
    const bool sized = fd >= 0 && ::ftruncate(fd, 4096) == 0;
    void *map =
        sized ? ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    if (map != MAP_FAILED)
        ::munmap(map, 4096);
    if (fd >= 0)
        ::close(fd);
    ::unlink(probe.constData());
    return map != MAP_FAILED;
}

// The value of key in the store at path, read as it lies on the disk.
QByteArray storedValue(const QString &path, const char *key)
{
    sqlite3 *raw = nullptr;
    const QByteArray uri = "file:" + QFile::encodeName(path) + "?immutable=1";
    if (sqlite3_open_v2(uri.constData(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(raw);
        return "(no store)";
    }
    sqlite3_stmt *select = nullptr;
    QByteArray value = "(no row)";
    if (sqlite3_prepare_v2(raw, "SELECT value FROM defaults WHERE key = ?1", -1, &select,
                           nullptr) == SQLITE_OK) {
        sqlite3_bind_text(select, 1, key, -1, SQLITE_STATIC);
        if (sqlite3_step(select) == SQLITE_ROW)
            value = QByteArray(static_cast<const char *>(sqlite3_column_blob(select, 0)),
                               sqlite3_column_bytes(select, 0));
    }
    sqlite3_finalize(select);
    sqlite3_close(raw);
    return value;
}

} // namespace

class tst_UserDefaults : public QObject
{
    Q_OBJECT

private slots:
    void valuesSurviveReopenWithTheirKind();
    void foreignKindReadsAsAbsentAndIsKept();
    void removeDeletesOnlyThatKey();
    void textRoundTripsExactly_data();
    void textRoundTripsExactly();
    void writeIsVisibleToAnotherConnectionAtOnce();
    void corruptFileIsMovedAsideNeverDeleted_data();
    void corruptFileIsMovedAsideNeverDeleted();
    void folderAndFileModesAreTightened();
    void foldersMadeAreTheOwnersOnly_data();
    void foldersMadeAreTheOwnersOnly();
    void unusableLocationFallsBackToMemory();
    void twoProcessesWritingAtOnceLoseNothing();
    void damagedIndexIsSalvagedAtFirstUse();
    void diskFullWriteFailsAndKeepsTheOldValue();
    void failingWritesAreToldOnceARun();
    void unwritableStoreStillShowsItsNotes_data();
    void unwritableStoreStillShowsItsNotes();
    void storeOfAnotherShapeIsKeptAsideAndSalvaged_data();
    void storeOfAnotherShapeIsKeptAsideAndSalvaged();
    void linkInPlaceOfTheStoreIsNotFollowed_data();
    void linkInPlaceOfTheStoreIsNotFollowed();
    void noteOfAForeignKindIsShownNotReplaced();
    void unsetOrRelativeConfigHomeMeansTheDefault_data();
    void unsetOrRelativeConfigHomeMeansTheDefault();
    void unsetHomeMeansTheAccountsFolder_data();
    void unsetHomeMeansTheAccountsFolder();
    void lockedAtOpenIsWaitedForNeverWritten();
    void batchIsOneTransactionAllOrNothing();
    void writesHeldUpByALockAreStoredInOrderOnceItGoes();
    void writesHeldUpByALockAreWaitedForAtQuit();
    void logGoesIntoTheFileWhenIdleNotOnTheSave();
    void refusedCheckpointWaitsForTheNextSave_data();
    void refusedCheckpointWaitsForTheNextSave();
    void logStaysBoundedUnderWritesThatNeverPause();
    void readsHoldNoSnapshot_data();
    void readsHoldNoSnapshot();
    void storeIsWrittenWhereFilesCannotBeMapped_data();
    void storeIsWrittenWhereFilesCannotBeMapped();
    void filesystemWithoutLocksIsToldNotWaitedFor();
};

void tst_UserDefaults::valuesSurviveReopenWithTheirKind()
{
    TempStore store;
    QVERIFY(store.defaults->isPersistent());
    QVERIFY(store.defaults->setString("s", QStringLiteral("text")));
    QVERIFY(store.defaults->setInteger("i", -9007199254740993LL));
    QVERIFY(store.defaults->setDouble("d", 12.5));
    QVERIFY(store.defaults->setBool("b", false));
    QVERIFY(store.defaults->setData("x", QByteArray("\x00\xff", 2)));
    QVERIFY(store.defaults->setData("empty", QByteArray()));
    store.reopen();

    QCOMPARE(store.defaults->stringForKey("s"), QStringLiteral("text"));
    QCOMPARE(store.defaults->integerForKey("i"), -9007199254740993LL);
    QCOMPARE(store.defaults->doubleForKey("d"), 12.5);
    QCOMPARE(store.defaults->boolForKey("b"), false); // stored false, not absent
    QCOMPARE(store.defaults->dataForKey("x"), QByteArray("\x00\xff", 2));
    QCOMPARE(store.defaults->dataForKey("empty"), QByteArray());
    QCOMPARE(store.defaults->kindForKey("b"), UserDefaults::Kind::Bool);
    QVERIFY(!store.defaults->contains("never"));
}

void tst_UserDefaults::lockedAtOpenIsWaitedForNeverWritten()
{
    TempStore store;
    QVERIFY(store.defaults->setString("note", QStringLiteral("the real note")));
    store.defaults.reset();
    store.notepad.reset();
    // Another program holds the file exclusively (readers shut out too).
    sqlite3 *holder = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(store.path()).constData(), &holder), SQLITE_OK);
    auto closeHolder = qScopeGuard([&] { sqlite3_close(holder); });
    QCOMPARE(sqlite3_exec(holder,
                          "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;"
                          "UPDATE defaults SET value = value WHERE key = 'note';",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);

    UserDefaults waiting(store.path());
    QVERIFY(waiting.isWaitingForFile());
    QVERIFY(!waiting.isPersistent());
    QVERIFY(waiting.isUnreadable()); // no default text passes for the note
    QVERIFY(waiting.openingProblem().startsWith(QStringLiteral("Waiting for the notes file")));
    QVERIFY(!waiting.retryOpening()); // still held
    (void)waiting.setString("note", QStringLiteral("typed while waiting"));

    QCOMPARE(sqlite3_exec(holder, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
    closeHolder.dismiss();
    sqlite3_close(holder);
    QVERIFY(waiting.retryOpening());
    QVERIFY(!waiting.isWaitingForFile());
    QVERIFY(waiting.isPersistent());
    QVERIFY(!waiting.isUnreadable());
    QVERIFY(waiting.openingProblem().isEmpty());
    QCOMPARE(waiting.stringForKey("note"), QStringLiteral("the real note"));
}

// A batch is stored whole or not at all: a write refused halfway (here a
// trigger another program added) takes the ones before it back.
void tst_UserDefaults::batchIsOneTransactionAllOrNothing()
{
    TempStore store;
    WriteBatch batch;
    batch.setString("note", QStringLiteral("text"));
    batch.setString("font", QStringLiteral("Courier New"));
    batch.setInteger("current-note", 2);
    QVERIFY(store.defaults->commit(batch));
    QCOMPARE(store.defaults->stringForKey("note"), QStringLiteral("text"));
    QCOMPARE(store.defaults->stringForKey("font"), QStringLiteral("Courier New"));
    QCOMPARE(store.defaults->integerForKey("current-note"), 2);

    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(store.path()).constData(), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other,
                          "CREATE TRIGGER refuse BEFORE UPDATE ON defaults WHEN NEW.key = 'font' "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(other);
    WriteBatch refused;
    refused.setString("note", QStringLiteral("changed"));
    refused.setString("font", QStringLiteral("Futura"));
    QVERIFY(!store.defaults->commit(refused));
    QCOMPARE(store.defaults->stringForKey("note"), QStringLiteral("text"));
    QCOMPARE(store.defaults->stringForKey("font"), QStringLiteral("Courier New"));
}

// Another program's write lock: the writes wait in the event loop, not in
// the call, and go in together, in the order they were made.
void tst_UserDefaults::writesHeldUpByALockAreStoredInOrderOnceItGoes()
{
    TempStore store;
    QVERIFY(store.defaults->setString("note", QStringLiteral("stored")));
    int toldStored = 0;
    store.defaults->setDeferredStoredHandler([&] { ++toldStored; });
    AnotherProgramsLock lock(store.path());
    QVERIFY(lock.isHeld());

    WriteBatch close;
    close.setString("note", QStringLiteral("typed"));
    close.setString("font", QStringLiteral("Futura"));
    QVERIFY(!store.defaults->commit(close));
    QVERIFY(store.defaults->hasDeferredWrites());
    // A later write queues behind, and a later value of the same key wins.
    QVERIFY(!store.defaults->setString("note", QStringLiteral("typed more")));
    QVERIFY(!store.defaults->setInteger("current-note", 3));
    QTest::qWait(600); // retries meanwhile find the lock
    QCOMPARE(store.defaults->stringForKey("note"), QStringLiteral("stored"));
    QVERIFY(!store.defaults->contains("font"));
    QCOMPARE(toldStored, 0);

    lock.release();
    QTRY_VERIFY_WITH_TIMEOUT(!store.defaults->hasDeferredWrites(), 5000);
    QCOMPARE(toldStored, 1);
    QCOMPARE(store.defaults->stringForKey("note"), QStringLiteral("typed more"));
    QCOMPARE(store.defaults->stringForKey("font"), QStringLiteral("Futura"));
    QCOMPARE(store.defaults->integerForKey("current-note"), 3);
    QVERIFY(store.defaults->writeProblem().isEmpty());
}

// At quit no event loop tries them again: one longer wait for the lock.
void tst_UserDefaults::writesHeldUpByALockAreWaitedForAtQuit()
{
    TempStore store;
    AnotherProgramsLock lock(store.path());
    QVERIFY(lock.isHeld());
    QVERIFY(!store.defaults->setInteger("popup-width", 600));
    QVERIFY(!store.defaults->storeDeferredWithin(100)); // held all the while
    QVERIFY(store.defaults->hasDeferredWrites());
    // The other program lets go while the quit waits.
    std::thread other([&lock] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        lock.release();
    });
    const bool stored = store.defaults->storeDeferredWithin(5000);
    other.join();
    QVERIFY(stored);
    QVERIFY(!store.defaults->hasDeferredWrites());
    QCOMPARE(store.defaults->integerForKey("popup-width"), 600);
}

static qint64 bytesWrittenByThisProcess()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// A save writes its bytes once, to the log, and keeps none of them in
// memory; the log goes into the file a few seconds after the last save and
// keeps its blocks for the next save, which writes over them from the start.
void tst_UserDefaults::logGoesIntoTheFileWhenIdleNotOnTheSave()
{
    TempStore store;
    const QString wal = store.path() + QStringLiteral("-wal");
    constexpr qint64 size = 5 * 1024 * 1024;
    QVERIFY(store.defaults->setString("note", QString(size, u'n')));
    // The second replaces the first, edited (a character longer), as closing
    // the editor does: the new text, and the one it replaced once more as the
    // note's earlier version. (Counted in bytes handed to write(2): a page
    // written twice in one save is written over in place, which the log's
    // size does not show.)
    const qint64 before = bytesWrittenByThisProcess();
    QVERIFY(store.defaults->setString("note", QString(size + 1, u'm')));
    const qint64 written = bytesWrittenByThisProcess() - before;
    QVERIFY2(written > 2 * size && written < size * 5 / 2,
             qPrintable(QStringLiteral("a 5 MB save wrote %1 bytes").arg(written)));
    QVERIFY2(sqlite3_memory_used() < 2 * 1024 * 1024,
             qPrintable(QStringLiteral("SQLite holds %1 bytes").arg(sqlite3_memory_used())));
    // A note closed without an edit: nothing to write, nothing written.
    const qint64 beforeUnchanged = bytesWrittenByThisProcess();
    QVERIFY(store.defaults->setString("note", QString(size + 1, u'm')));
    QCOMPARE(bytesWrittenByThisProcess() - beforeUnchanged, 0);
    QVERIFY(QFileInfo(store.path()).size() < 1024 * 1024); // nothing checkpointed yet
    const qint64 logOfTwoSaves = QFileInfo(wal).size();
    QVERIFY(logOfTwoSaves > 2 * size);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(store.path()).size() > size, 8000);
    QCOMPARE(QFileInfo(wal).size(), logOfTwoSaves);

    QVERIFY(store.defaults->setString("note", QString(size + 2, u'k')));
    // From the log's start, and the log cut back to what this save wrote.
    QVERIFY2(QFileInfo(wal).size() < size * 5 / 2,
             qPrintable(QStringLiteral("the log is %1 bytes").arg(QFileInfo(wal).size())));
    // As a crash leaves them: the file and its log, whose frames of the
    // earlier saves were written over only in part.
    QTemporaryDir crashed;
    const QString copy = crashed.filePath(QStringLiteral("defaults.sqlite"));
    QVERIFY(QFile::copy(store.path(), copy));
    QVERIFY(QFile::copy(wal, copy + QStringLiteral("-wal")));
    QCOMPARE(UserDefaults(copy).stringForKey("note"), QString(size + 2, u'k'));
    store.reopen();
    QCOMPARE(store.defaults->stringForKey("note"), QString(size + 2, u'k'));
}

// A checkpoint a reader holds off is tried again a moment later; one the
// disk refuses (no room for the file to grow) waits for the next save
// instead of waking the idle program every few seconds for good.
void tst_UserDefaults::refusedCheckpointWaitsForTheNextSave_data()
{
    QTest::addColumn<bool>("reader");
    QTest::addColumn<bool>("triedAgain");
    QTest::newRow("a reader holds the log") << true << true;
    QTest::newRow("the file may not grow") << false << false;
}

void tst_UserDefaults::refusedCheckpointWaitsForTheNextSave()
{
    QFETCH(bool, reader);
    QFETCH(bool, triedAgain);
    TempStore store;
    const auto unlimited = qScopeGuard([] { limitFileSize(RLIM_INFINITY); });
    constexpr qint64 size = 1024 * 1024;
    QVERIFY(store.defaults->setString("note", QString(size, u'n')));
    sqlite3 *other = nullptr;
    const auto closeOther = qScopeGuard([&other] { sqlite3_close(other); });
    if (reader) {
        QCOMPARE(sqlite3_open(QFile::encodeName(store.path()).constData(), &other), SQLITE_OK);
        QCOMPARE(
            sqlite3_exec(other, "BEGIN; SELECT count(*) FROM defaults", nullptr, nullptr, nullptr),
            SQLITE_OK);
    } else {
        limitFileSize(QFileInfo(store.path()).size());
    }
    const qint64 before = QFileInfo(store.path()).size();
    QVERIFY(store.defaults->isCheckpointPending());
    QTest::qWait(4000); // the checkpoint's delay and its try
    if (!reader)
        QCOMPARE(QFileInfo(store.path()).size(), before); // refused: nothing went in
    QCOMPARE(store.defaults->isCheckpointPending(), triedAgain);

    // Once the file is free, the log goes in (after the next save, for the disk).
    if (reader)
        QCOMPARE(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    else
        limitFileSize(RLIM_INFINITY);
    if (!triedAgain)
        QVERIFY(store.defaults->setString("note", QString(size, u'm')));
    QTRY_VERIFY_WITH_TIMEOUT(!store.defaults->isCheckpointPending(), 8000);
    QVERIFY(QFileInfo(store.path()).size() > size);
}

// A script appending a line every second never leaves the store three
// seconds of quiet: the log still goes into the file, and stays bounded,
// while the writes go on (each here a small note and its earlier version).
void tst_UserDefaults::logStaysBoundedUnderWritesThatNeverPause()
{
    TempStore store;
    const QString wal = store.path() + QStringLiteral("-wal");
    QVERIFY(store.defaults->setString("note", QStringLiteral("line 0")));
    const qint64 logOfOneWrite = QFileInfo(wal).size();
    QVERIFY(logOfOneWrite > 64 * 1024); // a new store's pages: 200 writes log over 24 MB
    qint64 largestLog = 0;
    for (int line = 1; line <= 200; ++line) {
        QVERIFY(store.defaults->setString("note", QStringLiteral("line %1").arg(line)));
        largestLog = std::max(largestLog, QFileInfo(wal).size());
        QCoreApplication::processEvents(); // what the event loop runs between two writes
    }
    QVERIFY2(largestLog < 20 * 1024 * 1024,
             qPrintable(QStringLiteral("the log reached %1 bytes").arg(largestLog)));
    QCOMPARE(store.defaults->stringForKey("note"), QStringLiteral("line 200"));
}

void tst_UserDefaults::foreignKindReadsAsAbsentAndIsKept()
{
    TempStore store;
    QVERIFY(store.defaults->setString("popup_width", QStringLiteral("wide")));
    QCOMPARE(store.defaults->integerForKey("popup_width"), std::nullopt);
    QCOMPARE(store.defaults->boolForKey("popup_width"), std::nullopt);
    QCOMPARE(store.defaults->dataForKey("popup_width"), std::nullopt);
    // Reading never rewrites: the foreign value is still there.
    QCOMPARE(store.defaults->stringForKey("popup_width"), QStringLiteral("wide"));

    // Integers and bools are both SQLite integers; the kind column tells them apart.
    QVERIFY(store.defaults->setInteger("n", 1));
    QCOMPARE(store.defaults->boolForKey("n"), std::nullopt);
}

void tst_UserDefaults::removeDeletesOnlyThatKey()
{
    TempStore store;
    QVERIFY(store.defaults->setData("keybinding", "{}"));
    QVERIFY(store.defaults->setBool("other", true));
    QVERIFY(store.defaults->removeObject("keybinding"));
    QVERIFY(store.defaults->removeObject("keybinding")); // removing nothing is fine
    store.reopen();
    QVERIFY(!store.defaults->contains("keybinding"));
    QCOMPARE(store.defaults->boolForKey("other"), true);
}

void tst_UserDefaults::textRoundTripsExactly_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("non-ascii") << QStringLiteral("Grüße, 日本語, emoji \U0001F600");
    QTest::newRow("nul characters") << QString::fromUtf16(u"a\0b\0", 4);
    QTest::newRow("lone high surrogate") << QString(QChar(0xD800)) + QStringLiteral("tail");
    QTest::newRow("lone low surrogate") << QStringLiteral("x") + QChar(0xDC00);
    QTest::newRow("high surrogate last") << QStringLiteral("tail") + QChar(0xD83D);
    QTest::newRow("high surrogate before a letter")
        << QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b");
    QTest::newRow("pair, BOM and replacement char") << QStringLiteral("😀﻿�?");
    // A note's first character, not a mark of the stored bytes' encoding.
    QTest::newRow("U+FEFF first") << QStringLiteral("\uFEFFnote");
    QTest::newRow("right to left") << QStringLiteral("שלום עולם \u202Bembedded\u202C");
    QTest::newRow("long line") << QString(200000, u'x');
}

void tst_UserDefaults::textRoundTripsExactly()
{
    QFETCH(QString, text);
    TempStore store;
    QVERIFY(store.defaults->setString("note", text));
    store.reopen();
    const auto back = store.defaults->stringForKey("note");
    QVERIFY(back.has_value());
    QCOMPARE(back->size(), text.size());
    QVERIFY(*back == text);
}

void tst_UserDefaults::writeIsVisibleToAnotherConnectionAtOnce()
{
    TempStore store;
    UserDefaults second(store.path());
    QVERIFY(store.defaults->setInteger("current-note", 3));
    QCOMPARE(second.integerForKey("current-note"), 3);
    QVERIFY(second.setInteger("current-note", 2));
    QCOMPARE(store.defaults->integerForKey("current-note"), 2);
}

void tst_UserDefaults::corruptFileIsMovedAsideNeverDeleted_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("text") << QByteArray("these are not the bytes of a database\n").repeated(200);
    QByteArray header("SQLite format 3");
    header.append('\0');
    QTest::newRow("truncated header") << header + QByteArray(100, '\x07');
}

void tst_UserDefaults::corruptFileIsMovedAsideNeverDeleted()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cfg/defaults.sqlite"));
    writeBytes(path, bytes);

    UserDefaults defaults(path);
    QVERIFY(defaults.isPersistent());
    const QString aside = defaults.movedAsidePath();
    QVERIFY2(!aside.isEmpty(), "the damaged file was not moved aside");
    QVERIFY(aside.startsWith(path + QStringLiteral(".corrupt-")));
    QFile moved(aside);
    QVERIFY(moved.open(QIODevice::ReadOnly));
    QCOMPARE(moved.readAll(), bytes);

    // The fresh store works and persists.
    QVERIFY(defaults.setString("note", QStringLiteral("kept")));
    UserDefaults again(path);
    QCOMPARE(again.stringForKey("note"), QStringLiteral("kept"));
    QVERIFY(again.movedAsidePath().isEmpty());
}

void tst_UserDefaults::folderAndFileModesAreTightened()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("cfg"));
    const QString path = folder + QStringLiteral("/defaults.sqlite");
    {
        UserDefaults fresh(path);
        QVERIFY(fresh.setBool("b", true));
        QCOMPARE(modeOf(folder), mode_t(0700));
        QCOMPARE(modeOf(path), mode_t(0600));
        QCOMPARE(modeOf(path + QStringLiteral("-wal")), mode_t(0600));
    }
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    ::chmod(QFile::encodeName(path).constData(), 0644);
    {
        UserDefaults reopened(path);
        QCOMPARE(modeOf(folder), mode_t(0700));
        QCOMPARE(modeOf(path), mode_t(0600));
        QCOMPARE(reopened.boolForKey("b"), true);
    }
    // Only others' access is taken away: what the owner took from himself stays taken.
    ::chmod(QFile::encodeName(folder).constData(), 0550);
    UserDefaults readOnly(path);
    QCOMPARE(modeOf(folder), mode_t(0500));
    ::chmod(QFile::encodeName(folder).constData(), 0700);
}

void tst_UserDefaults::foldersMadeAreTheOwnersOnly_data()
{
    QTest::addColumn<int>("umask");
    QTest::newRow("umask 000") << 0;
    QTest::newRow("umask 022") << 022;
    QTest::newRow("umask 077") << 077;
}

void tst_UserDefaults::foldersMadeAreTheOwnersOnly()
{
    // Missing folders above the store (~/.config, ~/.local/state on a new
    // account) are made too: none of them open to others, whatever the umask.
    QFETCH(int, umask);
    const mode_t before = ::umask(mode_t(umask));
    const auto restore = qScopeGuard([before] { ::umask(before); });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("home/.config/org.example/defaults.sqlite"));
    UserDefaults fresh(path);
    QVERIFY(fresh.setBool("b", true));
    for (const char *made : {"home", "home/.config", "home/.config/org.example"})
        QCOMPARE(modeOf(dir.filePath(QLatin1String(made))), mode_t(0700));
    QCOMPARE(modeOf(path), mode_t(0600));
}

void tst_UserDefaults::unusableLocationFallsBackToMemory()
{
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("file"));
    writeBytes(blocker, "x");
    // The store's folder would have to be a regular file: nothing can be created.
    UserDefaults defaults(blocker + QStringLiteral("/cfg/defaults.sqlite"));
    QVERIFY(!defaults.isPersistent());
    QVERIFY(defaults.setString("note", QStringLiteral("in memory")));
    QCOMPARE(defaults.stringForKey("note"), QStringLiteral("in memory"));
}

void tst_UserDefaults::twoProcessesWritingAtOnceLoseNothing()
{
    TempStore store;
    constexpr int kWrites = 150;
    const pid_t child = ::fork();
    if (child == 0) {
        // Its own connection, as a second program would have.
        UserDefaults other(store.path());
        bool ok = true;
        for (int i = 0; i < kWrites; ++i) {
            // Stored, or held up by the other's lock and queued in order.
            ok = (other.setString(QStringLiteral("child-%1").arg(i), QString(500, u'c')) ||
                  other.hasDeferredWrites()) &&
                 ok;
        }
        for (int turns = 0; other.hasDeferredWrites() && turns < 400; ++turns)
            QTest::qWait(25);
        ::_exit(ok && !other.hasDeferredWrites() ? 0 : 1);
    }
    bool ok = true;
    for (int i = 0; i < kWrites; ++i) {
        ok = (store.defaults->setString(QStringLiteral("parent-%1").arg(i), QString(500, u'p')) ||
              store.defaults->hasDeferredWrites()) &&
             ok;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!store.defaults->hasDeferredWrites(), 10000);
    int status = 0;
    ::waitpid(child, &status, 0);
    QVERIFY(ok);
    QCOMPARE(WEXITSTATUS(status), 0);
    store.reopen();
    for (int i = 0; i < kWrites; ++i) {
        QCOMPARE(store.defaults->stringForKey(QStringLiteral("child-%1").arg(i)),
                 QString(500, u'c'));
        QCOMPARE(store.defaults->stringForKey(QStringLiteral("parent-%1").arg(i)),
                 QString(500, u'p'));
    }
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(store.path()).constData(), &db), SQLITE_OK);
    sqlite3_stmt *check = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
    QCOMPARE(sqlite3_step(check), SQLITE_ROW);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(check, 0))),
             QByteArray("ok"));
    sqlite3_finalize(check);
    sqlite3_close(db);
}

void tst_UserDefaults::damagedIndexIsSalvagedAtFirstUse()
{
    TempStore store;
    for (int i = 0; i < 50; ++i)
        QVERIFY(store.defaults->setString(QStringLiteral("note-%1").arg(i),
                                          QString(300, QChar(u'a' + i % 26))));
    QVERIFY(store.defaults->setString("note", QStringLiteral("the first note")));
    store.defaults.reset();
    store.notepad.reset();
    // Overwrite the key index's root page: the table is whole, lookups by key fail.
    int indexRoot = 0;
    int pageSize = 0;
    {
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(store.path()).constData(), &db);
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        sqlite3_stmt *query = nullptr;
        sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE type = 'index'", -1,
                           &query, nullptr);
        if (sqlite3_step(query) == SQLITE_ROW)
            indexRoot = sqlite3_column_int(query, 0);
        sqlite3_finalize(query);
        sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &query, nullptr);
        if (sqlite3_step(query) == SQLITE_ROW)
            pageSize = sqlite3_column_int(query, 0);
        sqlite3_finalize(query);
        sqlite3_close(db);
    }
    QVERIFY(indexRoot > 1 && pageSize > 0);
    {
        QFile file(store.path());
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.seek(qint64(indexRoot - 1) * pageSize);
        file.write(QByteArray(pageSize, '\x5a'));
    }
    UserDefaults reopened(store.path());
    QCOMPARE(reopened.stringForKey("note"), QStringLiteral("the first note"));
    QCOMPARE(reopened.stringForKey("note-7"), QString(300, u'h'));
    QVERIFY(!reopened.movedAsidePath().isEmpty()); // the damaged file is kept
    QVERIFY(QFile::exists(reopened.movedAsidePath()));
    QVERIFY(reopened.setString("note", QStringLiteral("edited")));
    UserDefaults again(store.path());
    QCOMPARE(again.stringForKey("note"), QStringLiteral("edited"));
    QCOMPARE(again.stringForKey("note-49"), QString(300, QChar(u'a' + 49 % 26)));
}

void tst_UserDefaults::diskFullWriteFailsAndKeepsTheOldValue()
{
    TempStore store;
    QVERIFY(store.defaults->setString("note", QStringLiteral("kept")));
    const int status = inChild([&] {
        limitFileSize(64 * 1024);
        UserDefaults defaults(store.path());
        const bool stored = defaults.setString("note", QString(1024 * 1024, u'x'));
        const bool old = defaults.stringForKey("note") == QStringLiteral("kept");
        return (stored ? 1 : 0) | (old ? 0 : 2);
    });
    QCOMPARE(status, 0);
    store.reopen();
    QCOMPARE(store.defaults->stringForKey("note"), QStringLiteral("kept"));
}

void tst_UserDefaults::failingWritesAreToldOnceARun()
{
    TempStore store;
    const QString big(1024 * 1024, u'x');
    const int status = inChild([&] {
        UserDefaults defaults(store.path());
        QStringList told;
        defaults.setProblemHandler([&](const QString &problem) { told << problem; });
        limitFileSize(64 * 1024);
        int failed = 0;
        failed |= defaults.setString("note", big) ? 1 : 0;
        failed |= defaults.setString("note", big) || defaults.setData("d", big.toUtf8()) ? 2 : 0;
        failed |= told.size() == 1 && told[0].contains(store.path()) ? 0 : 4;
        failed |= defaults.writeProblem() == told.value(0) ? 0 : 8;
        limitFileSize(RLIM_INFINITY);
        failed |= defaults.setString("note", QStringLiteral("small")) ? 0 : 16;
        failed |= defaults.writeProblem().isEmpty() ? 0 : 32;
        limitFileSize(64 * 1024);
        failed |= !defaults.setString("note", big) && told.size() == 1 ? 0 : 64; // once a run
        return failed;
    });
    QCOMPARE(status, 0);
}

void tst_UserDefaults::unwritableStoreStillShowsItsNotes_data()
{
    QTest::addColumn<bool>("folderReadOnly");
    // No journal can be made beside the file: the run goes on in memory.
    QTest::newRow("read-only folder") << true;
    // The file opens but refuses writes: each refusal keeps the stored value.
    QTest::newRow("read-only file") << false;
}

void tst_UserDefaults::unwritableStoreStillShowsItsNotes()
{
    QFETCH(bool, folderReadOnly);
    TempStore store;
    QVERIFY(store.defaults->setString("note", QStringLiteral("written last week")));
    QVERIFY(store.defaults->setInteger("current-note", 2));
    store.defaults.reset();
    store.notepad.reset();
    const QString folder = QFileInfo(store.path()).absolutePath();
    const QString locked = folderReadOnly ? folder : store.path();
    const mode_t lockedMode = folderReadOnly ? 0500 : 0400;

    const int status = inChild([&] {
        if (!becomeUnprivileged(store.dir.path()))
            return 1;
        ::chmod(QFile::encodeName(locked).constData(), lockedMode);
        UserDefaults defaults(store.path());
        int failed = 0;
        failed |= defaults.stringForKey("note") == QStringLiteral("written last week") ? 0 : 2;
        failed |= defaults.integerForKey("current-note") == 2 ? 0 : 4;
        const bool stored = defaults.setString("note", QStringLiteral("typed today"));
        const QString now = defaults.stringForKey("note").value_or(QString());
        if (folderReadOnly) {
            failed |= !defaults.isPersistent() && stored ? 0 : 8;
            failed |= defaults.openingProblem().contains(u"in memory only") ? 0 : 16;
            failed |= now == QStringLiteral("typed today") ? 0 : 32;
        } else {
            failed |= defaults.isPersistent() && !stored ? 0 : 8;
            failed |= defaults.writeProblem().contains(store.path()) ? 0 : 16;
            failed |= now == QStringLiteral("written last week") ? 0 : 32;
        }
        // The user's file and the mode chosen for it stay as they are.
        failed |= modeOf(locked) == lockedMode ? 0 : 64;
        return failed;
    });
    QCOMPARE(status, 0);
    ::chmod(QFile::encodeName(locked).constData(), folderReadOnly ? 0700 : 0600);
    store.reopen();
    QCOMPARE(store.defaults->stringForKey("note"), QStringLiteral("written last week"));
}

void tst_UserDefaults::storeOfAnotherShapeIsKeptAsideAndSalvaged_data()
{
    QTest::addColumn<QString>("schema");
    QTest::addColumn<QString>("salvaged"); // the note once the store is open
    QTest::addColumn<QString>("said");
    QTest::newRow("no primary key: saves would append, reads return the oldest")
        << "CREATE TABLE defaults(key TEXT, kind TEXT NOT NULL, value);"
           "INSERT INTO defaults VALUES('note', 'text', 'older');"
           "INSERT INTO defaults VALUES('note', 'text', 'newest');"
        << "newest"
        << "(entries kept: 1). Entries under a key found more than once: 1, kept only in the "
           "moved file (the last of each key was kept).";
    QTest::newRow("a trigger that drops every save")
        << "CREATE TABLE defaults(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value);"
           "INSERT INTO defaults VALUES('note', 'text', 'mine');"
           "CREATE TRIGGER eat AFTER INSERT ON defaults BEGIN DELETE FROM defaults; END;"
        << "mine"
        << "(entries kept: 1).";
    QTest::newRow("a view in place of the table")
        << "CREATE TABLE other(key TEXT, kind TEXT, value);"
           "INSERT INTO other VALUES('note', 'text', 'seen through');"
           "CREATE VIEW defaults AS SELECT * FROM other;"
        << "seen through"
        << "(entries kept: 1).";
}

// A store file of another shape would lose edits silently: it is kept
// aside whole, its rows read into a store of ours, and saves then hold.
void tst_UserDefaults::storeOfAnotherShapeIsKeptAsideAndSalvaged()
{
    QFETCH(QString, schema);
    QFETCH(QString, salvaged);
    QFETCH(QString, said);
    TempStore store;
    store.notepad.reset();
    store.defaults.reset();
    QFile::remove(store.path());
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(store.path()).constData(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, schema.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    UserDefaults defaults(store.path());
    QVERIFY(defaults.isPersistent());
    QVERIFY(!defaults.movedAsidePath().isEmpty());
    QVERIFY(QFile::exists(defaults.movedAsidePath()));
    QCOMPARE(defaults.stringForKey("note"), salvaged);
    QVERIFY2(defaults.openingProblem().endsWith(said), qPrintable(defaults.openingProblem()));
    QVERIFY(defaults.setString("note", QStringLiteral("edited")));
    UserDefaults reopened(store.path());
    QCOMPARE(reopened.stringForKey("note"), QStringLiteral("edited"));
    QVERIFY(reopened.movedAsidePath().isEmpty());
}

void tst_UserDefaults::linkInPlaceOfTheStoreIsNotFollowed_data()
{
    QTest::addColumn<bool>("linkFolder");
    QTest::newRow("the file is a link") << false;
    QTest::newRow("its folder is a link") << true;
}

void tst_UserDefaults::linkInPlaceOfTheStoreIsNotFollowed()
{
    QFETCH(bool, linkFolder);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("target/precious"));
    writeBytes(target, "not a database, and not ours");
    QVERIFY(::chmod(QFile::encodeName(target).constData(), 0644) == 0);
    QVERIFY(::chmod(QFile::encodeName(dir.filePath(QStringLiteral("target"))).constData(), 0755) ==
            0);
    QString path;
    if (linkFolder) {
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("target")),
                            dir.filePath(QStringLiteral("config"))));
        path = dir.filePath(QStringLiteral("config/precious"));
    } else {
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("config"))));
        path = dir.filePath(QStringLiteral("config/defaults.sqlite"));
        QVERIFY(QFile::link(target, path));
    }
    UserDefaults defaults(path);
    QVERIFY(!defaults.isPersistent());
    QVERIFY2(defaults.openingProblem().contains(u" is a link, which Scrivlet does not follow; to "
                                                u"keep the notes there, move what it points to "
                                                u"into its place."),
             qPrintable(defaults.openingProblem()));
    QVERIFY(defaults.movedAsidePath().isEmpty());
    QVERIFY(defaults.setString("note", QStringLiteral("in memory")));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("not a database, and not ours"));
    QCOMPARE(modeOf(target), mode_t(0644));
    QCOMPARE(modeOf(dir.filePath(QStringLiteral("target"))), mode_t(0755));
    QCOMPARE(QDir(dir.filePath(QStringLiteral("target"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("precious")});
}

void tst_UserDefaults::noteOfAForeignKindIsShownNotReplaced()
{
    TempStore store;
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(store.path()).constData(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db,
                          "INSERT OR REPLACE INTO defaults VALUES('note-2', 'TEXT', 'typed "
                          "by hand')",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(db);
    QCOMPARE(store.defaults->stringForKey("note-2"), std::nullopt); // not of our kind
    QCOMPARE(store.notepad->noteText(2), QStringLiteral("typed by hand"));
}

void tst_UserDefaults::unsetOrRelativeConfigHomeMeansTheDefault_data()
{
    QTest::addColumn<QByteArray>("value"); // null: unset
    QTest::newRow("unset") << QByteArray();
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("relative") << QByteArray("relative/config");
}

void tst_UserDefaults::unsetOrRelativeConfigHomeMeansTheDefault()
{
    QFETCH(QByteArray, value);
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    const auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", old); });
    if (value.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", value);
    QCOMPARE(UserDefaults::defaultPath(QStringLiteral("org.example.App")),
             QDir::homePath() + QStringLiteral("/.config/org.example.App/defaults.sqlite"));
}

void tst_UserDefaults::unsetHomeMeansTheAccountsFolder_data()
{
    QTest::addColumn<QByteArray>("home");
    QTest::newRow("unset") << QByteArray();
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("relative") << QByteArray("somewhere");
}

// Not "//.config" (Qt's answer with HOME unset), nor under the working directory.
void tst_UserDefaults::unsetHomeMeansTheAccountsFolder()
{
    QFETCH(QByteArray, home);
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        qputenv("XDG_CONFIG_HOME", oldConfig);
    });
    qunsetenv("XDG_CONFIG_HOME");
    if (home.isNull())
        qunsetenv("HOME");
    else
        qputenv("HOME", home);
    const passwd *entry = ::getpwuid(::getuid());
    QVERIFY(entry);
    QCOMPARE(UserDefaults::defaultPath(QStringLiteral("org.example.App")),
             QDir::cleanPath(QString::fromLocal8Bit(entry->pw_dir)) +
                 QStringLiteral("/.config/org.example.App/defaults.sqlite"));
}

void tst_UserDefaults::readsHoldNoSnapshot_data()
{
    QTest::addColumn<std::function<bool(UserDefaults &)>>("read");
    QTest::newRow("string") << std::function(
        [](UserDefaults &d) { return d.stringForKey("s").has_value(); });
    QTest::newRow("integer") << std::function(
        [](UserDefaults &d) { return d.integerForKey("i").has_value(); });
    QTest::newRow("double") << std::function(
        [](UserDefaults &d) { return d.doubleForKey("d").has_value(); });
    QTest::newRow("bool") << std::function(
        [](UserDefaults &d) { return d.boolForKey("b").has_value(); });
    QTest::newRow("data") << std::function(
        [](UserDefaults &d) { return d.dataForKey("x").has_value(); });
    QTest::newRow("kind") << std::function(
        [](UserDefaults &d) { return d.kindForKey("s").has_value(); });
    QTest::newRow("as text") << std::function(
        [](UserDefaults &d) { return d.valueAsText("i").has_value(); });
    QTest::newRow("of another kind")
        << std::function([](UserDefaults &d) { return !d.stringForKey("i").has_value(); });
}

// A read that left its select on the row would hold a snapshot of the log:
// no other connection could take the log into the file (a backup tool), and
// we would go on reading that snapshot.
void tst_UserDefaults::readsHoldNoSnapshot()
{
    QFETCH(std::function<bool(UserDefaults &)>, read);
    TempStore store;
    QVERIFY(store.defaults->setString("s", QStringLiteral("text")));
    QVERIFY(store.defaults->setInteger("i", 7));
    QVERIFY(store.defaults->setDouble("d", 1.5));
    QVERIFY(store.defaults->setBool("b", true));
    QVERIFY(store.defaults->setData("x", QByteArray("x")));
    QVERIFY(read(*store.defaults));

    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(store.path()).constData(), &other), SQLITE_OK);
    auto closeOther = qScopeGuard([&] { sqlite3_close(other); });
    QCOMPARE(sqlite3_exec(other,
                          "INSERT INTO defaults (key, kind, value) VALUES ('new', 'text', 'n')",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    int busy = -1;
    QCOMPARE(sqlite3_exec(
                 other, "PRAGMA wal_checkpoint(TRUNCATE)",
                 [](void *result, int, char **values, char **) {
                     *static_cast<int *>(result) = QByteArray(values[0]).toInt();
                     return 0;
                 },
                 &busy, nullptr),
             SQLITE_OK);
    QCOMPARE(busy, 0);
    QCOMPARE(store.defaults->stringForKey("new"), QStringLiteral("n"));
}

void tst_UserDefaults::storeIsWrittenWhereFilesCannotBeMapped_data()
{
    // What is on the disk before the start: nothing, a store with a note,
    // or that store with a later text only in the log a crash left.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("shown");
    QTest::newRow("first start") << QByteArray() << QStringLiteral("(none)");
    QTest::newRow("stored notes") << QByteArray("file") << QStringLiteral("kept\r\nline");
    QTest::newRow("crash's log") << QByteArray("log") << QStringLiteral("only in the log");
}

void tst_UserDefaults::storeIsWrittenWhereFilesCannotBeMapped()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, shown);
    // As sshfs -o direct_io and some network filesystems are.
    const FuseView folder(QStringLiteral("bindfs"),
                          {QStringLiteral("-o"), QStringLiteral("direct_io")});
    if (!folder.skipReason().isEmpty())
        QSKIP(qPrintable(folder.skipReason()));
    if (mapsShared(folder.view()))
        QSKIP("this kernel maps the files of a direct_io FUSE mount");
    const QString onDisk = folder.disk() + QStringLiteral("/defaults.sqlite");
    if (!before.isEmpty()) {
        // Written on the disk itself; the log copied as a crash leaves it.
        QTemporaryDir elsewhere;
        const QString made = elsewhere.filePath(QStringLiteral("defaults.sqlite"));
        sqlite3 *raw = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(made).constData(), &raw), SQLITE_OK);
        const SqliteHandle db(raw);
        QCOMPARE(sqlite3_exec(raw,
                              "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                              "CREATE TABLE defaults(key TEXT PRIMARY KEY, kind TEXT NOT NULL, "
                              "value);"
                              "INSERT INTO defaults VALUES ('note', 'text', 'kept' || char(13, 10) "
                              "|| 'line');"
                              "PRAGMA wal_checkpoint(TRUNCATE);",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        if (before == "log")
            QCOMPARE(sqlite3_exec(raw,
                                  "UPDATE defaults SET value = 'only in the log' WHERE key = "
                                  "'note'",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
        QVERIFY(QFile::copy(made, onDisk));
        if (before == "log")
            QVERIFY(QFile::copy(made + QStringLiteral("-wal"), onDisk + QStringLiteral("-wal")));
    }
    const QString typed = QStringLiteral("typed\u00a0here\r\n\u2713");
    {
        UserDefaults defaults(folder.view() + QStringLiteral("/defaults.sqlite"));
        QVERIFY(defaults.isPersistent());
        QCOMPARE(defaults.contains("note") ? defaults.stringForKey("note")
                                           : QStringLiteral("(none)"),
                 shown);
        QVERIFY(defaults.setString("note", typed));
        // Today's copy, read through the store's own connection (no other
        // gets in while it holds the file).
        DailyCopies copies(defaults.path(), folder.view() + QStringLiteral("/state"));
        QVERIFY(copies.keepTodaysCopy(QDate(2026, 12, 26), defaults.connection()));
    }
    const QByteArray bytes("typed\xc2\xa0here\r\n\xe2\x9c\x93");
    QCOMPARE(storedValue(onDisk, "note"), bytes);
    QCOMPARE(
        storedValue(folder.disk() + QStringLiteral("/state/defaults-2026-12-26.sqlite"), "note"),
        bytes);
    QCOMPARE(UserDefaults(folder.view() + QStringLiteral("/defaults.sqlite")).stringForKey("note"),
             typed);
}

// NFS without its lock service refuses every lock, which SQLite reports as
// the file being locked: waiting for another program would wait for good.
void tst_UserDefaults::filesystemWithoutLocksIsToldNotWaitedFor()
{
    const FuseView folder(QStringLiteral(SCRIVLET_NOLOCKFS), {});
    if (!folder.skipReason().isEmpty())
        QSKIP(qPrintable(folder.skipReason()));
    const QString onDisk = folder.disk() + QStringLiteral("/defaults.sqlite");
    QVERIFY(UserDefaults(onDisk).setString("note", QStringLiteral("kept\r\nline")));
    const QByteArray before = SafeFile::read(onDisk, 1 << 20).value_or("(unread)");
    const QString path = folder.view() + QStringLiteral("/defaults.sqlite");
    // As the program starts: its instance lock first, which cannot be held here.
    const InstanceLock lock(path + QStringLiteral(".lock"));
    QCOMPARE(lock.state(), InstanceLock::State::Unavailable);
    const QStringList files = QDir(folder.disk()).entryList(QDir::Files | QDir::Hidden);
    {
        UserDefaults defaults(path);
        QVERIFY(!defaults.isWaitingForFile());
        QVERIFY(!defaults.isPersistent());
        QCOMPARE(defaults.stringForKey("note"), QStringLiteral("kept\r\nline"));
        QVERIFY2(defaults.openingProblem().contains(QLatin1String("refuses file locks")),
                 qPrintable(defaults.openingProblem()));
        Notepad notepad(defaults);
        QString error;
        QVERIFY(!NoteAppend::toStore(notepad, nullptr, 1, QStringLiteral(" added"), &error));
        QVERIFY2(error.contains(QLatin1String("refuses file locks")), qPrintable(error));
    }
    QCOMPARE(SafeFile::read(onDisk, 1 << 20).value_or("(unread)"), before);
    QCOMPARE(QDir(folder.disk()).entryList(QDir::Files | QDir::Hidden), files);
}

QTEST_GUILESS_MAIN(tst_UserDefaults)
#include "tst_UserDefaults.moc"
