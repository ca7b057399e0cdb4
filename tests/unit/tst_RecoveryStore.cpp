// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include "platform/SafeFile.h"
#include "store/RecoveryStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// No path replaces a stored note with text not derived from it.
class tst_RecoveryStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void whatTheNextRunShows_data();
    void whatTheNextRunShows();
    void filesOfNoNoteAreRemoved();
    void plantedLinksAreNotFollowed();
    void fullDiskKeepsTheOldFile();
    void oddTextComesBackExactly();
    void aNewBaseIsRecordedAsSuch();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString folder() const { return m_dir->filePath(QStringLiteral("state")); }
    QString file(qint64 note) const { return RecoveryStore(folder()).fileFor(note); }
    void put(qint64 note, const QByteArray &bytes)
    {
        QDir().mkpath(folder());
        QFile out(file(note));
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(out.write(bytes), bytes.size());
    }
    QByteArray bytesOf(const QString &path)
    {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("(none)");
    }
};

void tst_RecoveryStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

void tst_RecoveryStore::whatTheNextRunShows_data()
{
    QTest::addColumn<QString>("file");   // how the last run left the file
    QTest::addColumn<QString>("stored"); // the note's stored text at the next start
    QTest::addColumn<bool>("offered");   // the file counts at all
    QTest::addColumn<QString>("shown");
    const QString marker = QStringLiteral("\n\n--- Recovered typing: Scrivlet ended before storing "
                                          "it, and it was typed over an earlier version of this "
                                          "note. Keep what you need. ---\n");
    QTest::newRow("typed over the stored text") << "typed over stored"
                                                << "stored" << true << "stored and typed";
    QTest::newRow("typed over another text (shown defaults)")
        << "typed over other"
        << "the real note" << true
        << QStringLiteral("the real note") + marker + QStringLiteral("stored and typed");
    QTest::newRow("empty file (a full disk)") << "empty"
                                              << "stored" << false << "stored";
    QTest::newRow("cut short") << "cut"
                               << "stored" << false << "stored";
    QTest::newRow("a checksum that does not match") << "tampered"
                                                    << "stored" << false << "stored";
    QTest::newRow("older version's plain file")
        << "plain"
        << "stored" << true << QStringLiteral("stored") + marker + QStringLiteral("plain typing");
    QTest::newRow("typed text equals the stored text")
        << "typed over other"
        << "stored and typed" << true << "stored and typed";
}

void tst_RecoveryStore::whatTheNextRunShows()
{
    QFETCH(QString, file);
    QFETCH(QString, stored);
    QFETCH(bool, offered);
    QFETCH(QString, shown);
    {
        RecoveryStore lastRun(folder());
        const QString base =
            file == u"typed over other" ? QStringLiteral("welcome text") : QStringLiteral("stored");
        QVERIFY(lastRun.write(2, QStringLiteral("stored and typed"), base));
    }
    const QByteArray whole = bytesOf(this->file(2));
    if (file == u"empty")
        put(2, QByteArray());
    else if (file == u"cut")
        put(2, whole.left(whole.size() - 3));
    else if (file == u"tampered")
        put(2, QByteArray(whole).replace("typed", "TYPED"));
    else if (file == u"plain")
        put(2, QByteArray("plain typing"));

    RecoveryStore nextRun(folder());
    QCOMPARE(nextRun.load(), offered ? QList<qint64>{2} : QList<qint64>{});
    QCOMPARE(nextRun.textToShow(2, stored), shown);
    if (!offered)
        QVERIFY(QFile::exists(this->file(2))); // left as it is, for whoever wants to look
}

void tst_RecoveryStore::filesOfNoNoteAreRemoved()
{
    for (const char *name :
         {"note-999.recovery", "note--1.recovery", "note-0.recovery", "note-01.recovery"}) {
        QDir().mkpath(folder());
        QFile out(folder() + u'/' + QLatin1String(name));
        QVERIFY(out.open(QIODevice::WriteOnly));
    }
    RecoveryStore store(folder());
    QCOMPARE(store.load(), QList<qint64>{});
    QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList{});
}

void tst_RecoveryStore::plantedLinksAreNotFollowed()
{
    const QString target = m_dir->filePath(QStringLiteral("someone-elses.txt"));
    {
        QFile out(target);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("precious");
    }
    QVERIFY(::chmod(QFile::encodeName(target).constData(), 0644) == 0);
    QDir().mkpath(folder());
    QVERIFY(QFile::link(target, file(1)));

    RecoveryStore store(folder());
    QCOMPARE(store.load(), QList<qint64>{}); // the link's target is not read as typing
    QVERIFY(!store.write(1, QStringLiteral("typed"), QStringLiteral("base")));
    QCOMPARE(bytesOf(target), QByteArray("precious"));
    struct stat info
    {
    };
    QVERIFY(::stat(QFile::encodeName(target).constData(), &info) == 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0644));
    QVERIFY(SafeFile::isLink(file(1)));

    // A linked folder: neither its target's mode nor its files change.
    const QString elsewhere = m_dir->filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    QVERIFY(::chmod(QFile::encodeName(elsewhere).constData(), 0777) == 0);
    const QString linkedFolder = m_dir->filePath(QStringLiteral("linked-state"));
    QVERIFY(QFile::link(elsewhere, linkedFolder));
    RecoveryStore linked(linkedFolder);
    QVERIFY(!linked.write(1, QStringLiteral("typed"), QStringLiteral("base")));
    QVERIFY(::stat(QFile::encodeName(elsewhere).constData(), &info) == 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0777));
    QCOMPARE(QDir(elsewhere).entryList(QDir::Files), QStringList{});
    // Kept for this run all the same.
    QCOMPARE(linked.pendingText(1), QStringLiteral("typed"));
}

void tst_RecoveryStore::fullDiskKeepsTheOldFile()
{
    RecoveryStore store(folder());
    QVERIFY(store.write(1, QStringLiteral("typed first"), QStringLiteral("base")));
    const QByteArray before = bytesOf(file(1));
    limitFileSize(64); // under the header's size: the next write cannot finish
    const bool written =
        store.write(1, QStringLiteral("typed later, longer"), QStringLiteral("base"));
    limitFileSize(RLIM_INFINITY);
    QVERIFY(!written);
    QCOMPARE(bytesOf(file(1)), before);
    QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("note-1.recovery")}); // no half-written file left
    RecoveryStore nextRun(folder());
    QCOMPARE(nextRun.load(), QList<qint64>{1});
    QCOMPARE(nextRun.pendingText(1), QStringLiteral("typed first"));
}

void tst_RecoveryStore::oddTextComesBackExactly()
{
    const QString odd = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b\r\n\u00a0") +
                        QChar(u'\0') + QStringLiteral("\U0001F600");
    {
        RecoveryStore lastRun(folder());
        QVERIFY(lastRun.write(3, odd, odd));
    }
    RecoveryStore nextRun(folder());
    QCOMPARE(nextRun.load(), QList<qint64>{3});
    QCOMPARE(nextRun.pendingText(3), odd);
    QVERIFY(nextRun.typedOver(3, odd));
}

// What it was typed over is hashed once per base: a new base of the same
// length (the note stored meanwhile) must be recorded, not the old one.
void tst_RecoveryStore::aNewBaseIsRecordedAsSuch()
{
    {
        RecoveryStore lastRun(folder());
        QString base = QStringLiteral("stored");
        QVERIFY(lastRun.write(1, QStringLiteral("typed"), base));
        QVERIFY(lastRun.write(1, QStringLiteral("typed more"), base));
        base = QStringLiteral("STORED"); // stored again, same length
        QVERIFY(lastRun.write(1, QStringLiteral("typed again"), base));
    }
    RecoveryStore nextRun(folder());
    QCOMPARE(nextRun.load(), QList<qint64>{1});
    QVERIFY(nextRun.typedOver(1, QStringLiteral("STORED")));
    QVERIFY(!nextRun.typedOver(1, QStringLiteral("stored")));
}

QTEST_MAIN(tst_RecoveryStore)
#include "tst_RecoveryStore.moc"
