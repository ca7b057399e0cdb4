// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: a recovery file of arbitrary bytes read back at start.
// It must never crash, and what it yields over the note it names is either
// nothing or the edits replayed within bounds; typing after it is kept and
// reads back in the next run.
#include "store/RecoveryStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QTemporaryDir dir;
    RecoveryStore store(dir.path());
    QDir().mkpath(dir.path());
    {
        QFile file(store.fileFor(1));
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    (void)store.load();
    for (const QString &stored : {QString(), QStringLiteral("stored"), QString(300, u'n')}) {
        (void)store.textToShow(1, stored);
        (void)store.recoveredText(1, stored);
    }
    // And typing goes on over whatever was there.
    if (!store.append(1, {NoteEdit{0, 0, QStringLiteral("typed")}}, QStringLiteral("base")) ||
        store.recoveredText(1, QStringLiteral("base")) != QStringLiteral("typedbase")) {
        std::fputs("typing after a damaged file was not kept\n", stderr);
        std::abort();
    }
    RecoveryStore nextRun(dir.path());
    if (nextRun.load() != QList<qint64>{1} ||
        nextRun.recoveredText(1, QStringLiteral("base")) != QStringLiteral("typedbase")) {
        std::fputs("the journal written after it does not read back\n", stderr);
        std::abort();
    }
    return 0;
}
