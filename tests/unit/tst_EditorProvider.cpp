// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include "editor/LiveScrollCenter.h"
#include "editor/MainViewController.h"
#include "editor/NoteView.h"
#include "platform/gui/Popover.h"
#include "shell/EditorProvider.h"
#include "shell/EditorWindow.h"
#include "store/RecoveryStore.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QTest>

#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

// (GCC says so with a macro, clang with a feature.)
#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ADDRESS_SANITIZER
#endif
#endif

// Runs one scenario for both hosts of an editor, the popover and a window of its own. The malloc
// setting made in initTestCase holds for the whole process, so it has to come before the rows that
// measure memory.
class tst_EditorProvider : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void closedBigNoteLeavesNothingResident_data();
    void closedBigNoteLeavesNothingResident();
};

namespace {

// This process's resident memory in MB.
qint64 residentMb()
{
    // The second field of statm counts resident pages, so it is scaled by the page size: 25600
    // pages of 4096 bytes are 100 MB. An unreadable or short file gives -1, which the test's check
    // for a positive start value catches.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) / (1024 * 1024) : -1;
}

} // namespace

void tst_EditorProvider::initTestCase()
{
#ifdef __GLIBC__
    // Setting the threshold by hand also stops glibc from raising it as large blocks are freed, so
    // blocks of this size and up keep being mapped on their own and unmapped when freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024); // as the program sets it
#endif
}

void tst_EditorProvider::closedBigNoteLeavesNothingResident_data()
{
    QTest::addColumn<bool>("windowed");
    QTest::newRow("popover") << false;
    QTest::newRow("windowed mode") << true;
}

// 5 MB of short lines pasted into a note leave the freed document in small
// pieces all over the heap: once its editor is let go they go back to the
// system, not resident until the program ends.
void tst_EditorProvider::closedBigNoteLeavesNothingResident()
{
#ifdef UNDER_ADDRESS_SANITIZER
    QSKIP("the sanitizer's allocator holds freed memory in its quarantine");
#endif
    QFETCH(bool, windowed);
    TempStore store;
    RecoveryStore recovery(store.dir.filePath(QStringLiteral("state")));
    LiveScrollCenter liveScroll;
    Popover popover;
    EditorProvider provider({store.notepad.get(), &liveScroll, &recovery}, popover, {});
    // The baseline is taken with the store, popover and provider already built but before an
    // editor is asked for, so their cost isn't charged to the note.
    const qint64 before = residentMb();
    QVERIFY(before > 0);
    std::unique_ptr<EditorWindow> window;
    MainViewController *editor = nullptr;
    if (windowed) {
        std::unique_ptr<MainViewController> fresh = provider.takeFreshEditor();
        fresh->setIsWindow(true);
        // The raw pointer is read before the move, after which fresh can't be relied on to hold
        // the editor. It owns nothing and must not be used once the editor is retired.
        editor = fresh.get();
        window = std::make_unique<EditorWindow>(std::move(fresh), *store.notepad);
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    } else {
        provider.freshenPopoverEditor();
        popover.showRelativeToRect(QRect(600, 0, 22, 22));
        QVERIFY(QTest::qWaitForWindowActive(&popover));
        editor = provider.popoverEditor();
    }
    // Each line is 18 characters with its newline, so 280000 of them make 5040000 characters, and
    // the text after the last newline is one more, empty block: 280001.
    QGuiApplication::clipboard()->setText(QStringLiteral("a line of the log\n").repeated(280000));
    NoteView *view = editor->noteView();
    // Selecting everything first makes the paste replace what the note held, which keeps the
    // counts below exact.
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    // Drops the clipboard's copy of the text, which would otherwise count as resident memory at
    // the end.
    QGuiApplication::clipboard()->clear();
    QCOMPARE(view->document()->blockCount(), 280001);
    if (windowed) {
        window->close();
        // Read after the close but before the editor is retired, so the text is known to have
        // reached the notepad and isn't lost with the document.
        QCOMPARE(store.notepad->noteText(1).size(), 5040000);
        provider.retireWindow(window);
        QVERIFY(!window);
    } else {
        popover.performClose(nullptr);
        QCOMPARE(store.notepad->noteText(1).size(), 5040000);
        provider.retireClosedEditor();
        QVERIFY(!provider.popoverEditor());
    }
    const qint64 after = residentMb();
    // A limit on growth rather than an exact figure, as caches and the allocator may keep a
    // little.
    QVERIFY2(after - before < 50, qPrintable(QStringLiteral("%1 MB resident before the note, %2 MB "
                                                            "after its editor went")
                                                 .arg(before)
                                                 .arg(after)));
}

QTEST_MAIN(tst_EditorProvider)
#include "tst_EditorProvider.moc"
