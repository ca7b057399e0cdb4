// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include "shell/StoreKeeper.h"
#include "store/Notepad.h"
#include "store/RecoveryStore.h"

#include <QScopeGuard>
#include <QTest>

#include <sys/resource.h>

class tst_StoreKeeper : public QObject
{
    Q_OBJECT

private slots:
    void refusedTypingIsTriedLessAndLessOften();
};

// Typing a full disk refused is tried again, each time a while later than
// the last (an idle program must not rewrite the note every two seconds
// for as long as the disk stays full), and stored once there is room; the
// next refusal starts again from the shortest wait.
void tst_StoreKeeper::refusedTypingIsTriedLessAndLessOften()
{
    TempStore store;
    RecoveryStore recovery(store.dir.filePath(QStringLiteral("state")));
    const QString stored = store.notepad->noteText(1);
    const QString typed = stored + QString(256 * 1024, u't');
    QVERIFY(recovery.write(1, typed, stored));
    StoreKeeper keeper(*store.notepad, [] { return std::optional<qint64>(); });
    keeper.setRecoveryStore(&recovery);
    QCOMPARE(keeper.retryDelayMs(), 0);

    const auto unlimited = qScopeGuard([] { limitFileSize(RLIM_INFINITY); });
    limitFileSize(64 * 1024);                        // the note no longer fits: a full disk
    QVERIFY(!store.notepad->saveNoteText(1, typed)); // as the closing editor's save
    keeper.retryUnsavedNotesLater();
    QCOMPARE(keeper.retryDelayMs(), 2000);
    QTRY_COMPARE_WITH_TIMEOUT(keeper.retryDelayMs(), 4000, 3000);
    keeper.retryUnsavedNotesLater(); // another close meanwhile: the wait stays
    QCOMPARE(keeper.retryDelayMs(), 4000);
    QTRY_COMPARE_WITH_TIMEOUT(keeper.retryDelayMs(), 8000, 5000);
    QCOMPARE(store.notepad->noteText(1), stored);
    QVERIFY(recovery.hasPending(1));

    limitFileSize(RLIM_INFINITY);
    keeper.storeUnsavedNotes();
    QCOMPARE(store.notepad->noteText(1), typed);
    QVERIFY(!recovery.hasPending(1));
    QTRY_COMPARE_WITH_TIMEOUT(keeper.retryDelayMs(), 0, 3000);

    QVERIFY(recovery.write(1, typed + u'!', typed));
    limitFileSize(64 * 1024);
    QVERIFY(!store.notepad->saveNoteText(1, typed + u'!'));
    keeper.retryUnsavedNotesLater();
    QCOMPARE(keeper.retryDelayMs(), 2000);
}

QTEST_GUILESS_MAIN(tst_StoreKeeper)
#include "tst_StoreKeeper.moc"
