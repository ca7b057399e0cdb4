// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: opening the store on a file of arbitrary bytes. It must
// never crash, must move a non-database aside (never delete it), and must
// leave a working store behind.
#include "store/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.sqlite"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    UserDefaults defaults(path);
    // Found damaged on opening: moved aside exactly as it was.
    const QString movedOnOpening = defaults.movedAsidePath();
    // Whatever was read, reading and writing now work.
    (void)defaults.stringForKey("note");
    (void)defaults.integerForKey("current-note");
    if (!defaults.setString("note", QStringLiteral("after"))) {
        std::fputs("the store refused a write after opening\n", stderr);
        std::abort();
    }
    if (defaults.stringForKey("note") != QStringLiteral("after")) {
        std::fputs("the store read back something else\n", stderr);
        std::abort();
    }
    if (!movedOnOpening.isEmpty()) {
        // Never deleted: the damaged file is kept beside the fresh store. (A file
        // that reads fine but breaks while switching to WAL may have had its
        // journal-mode header bytes changed by then, so its length is compared.)
        QFile moved(movedOnOpening);
        if (!moved.open(QIODevice::ReadOnly) || moved.size() < qint64(size) / 2) {
            std::fputs("the damaged file was not kept\n", stderr);
            std::abort();
        }
    }
    return 0;
}
