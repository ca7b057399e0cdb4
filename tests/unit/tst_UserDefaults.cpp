#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

#include <csignal>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
    void unusableLocationFallsBackToMemory();
    void twoProcessesWritingAtOnceLoseNothing();
    void damagedIndexIsSalvagedAtFirstUse();
    void diskFullWriteFailsAndKeepsTheOldValue();
    void relativeConfigHomeIsIgnored();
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
    UserDefaults reopened(path);
    QCOMPARE(modeOf(folder), mode_t(0700));
    QCOMPARE(modeOf(path), mode_t(0600));
    QCOMPARE(reopened.boolForKey("b"), true);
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
        for (int i = 0; i < kWrites; ++i)
            ok = other.setString(QStringLiteral("child-%1").arg(i), QString(500, u'c')) && ok;
        ::_exit(ok ? 0 : 1);
    }
    bool ok = true;
    for (int i = 0; i < kWrites; ++i)
        ok =
            store.defaults->setString(QStringLiteral("parent-%1").arg(i), QString(500, u'p')) && ok;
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
    const pid_t child = ::fork();
    if (child == 0) {
        // A full disk, as far as this process can tell.
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit
        {
        };
        limit.rlim_cur = limit.rlim_max = 64 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        UserDefaults defaults(store.path());
        const bool stored = defaults.setString("note", QString(1024 * 1024, u'x'));
        const bool old = defaults.stringForKey("note") == QStringLiteral("kept");
        ::_exit((stored ? 1 : 0) | (old ? 0 : 2));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    QCOMPARE(WEXITSTATUS(status), 0);
    store.reopen();
    QCOMPARE(store.defaults->stringForKey("note"), QStringLiteral("kept"));
}

void tst_UserDefaults::relativeConfigHomeIsIgnored()
{
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    const auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", old); });
    qputenv("XDG_CONFIG_HOME", "relative/config");
    const QString path = UserDefaults::defaultPath(QStringLiteral("org.example.App"));
    QVERIFY2(QDir::isAbsolutePath(path), qPrintable(path));
    QVERIFY(path.endsWith(QStringLiteral("/org.example.App/defaults.sqlite")));
}

QTEST_GUILESS_MAIN(tst_UserDefaults)
#include "tst_UserDefaults.moc"
