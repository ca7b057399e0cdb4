// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/Notepad.h"
#include "store/UserDefaults.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include <sys/resource.h>

// Captures what the program writes to standard output while it lives.
// Run the test with "-o /dev/stderr,txt" (ctest does) so that Qt Test's own
// report stays out of the capture.
class StdoutCapture final
{
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;

    // The lines written so far, without their line feeds.
    QStringList lines();

private:
    int m_savedFd = -1;
    int m_fileFd = -1;
};

// A fresh store in its own temporary folder.
struct TempStore
{
    TempStore();
    QString path() const { return dir.filePath(QStringLiteral("config/defaults.sqlite")); }
    void reopen();

    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<Notepad> notepad;
};

// A full disk, as far as this process can tell, from now on until raised
// again (RLIM_INFINITY). Writes past the size fail instead of raising SIGXFSZ.
void limitFileSize(rlim_t bytes);
