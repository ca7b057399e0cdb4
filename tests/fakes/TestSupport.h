// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/Notepad.h"
#include "store/UserDefaults.h"

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include <sys/resource.h>

class EditorButton;
struct sqlite3;

// A control of an editor or panel by its object name, as the forms name it
// (the program keeps no getter for tests). A missing one ends the run.
template <typename T>
T *control(const QObject *parent, const QString &name)
{
    T *found = parent ? parent->findChild<T *>(name) : nullptr;
    if (!found)
        qFatal("no %s named %s", T::staticMetaObject.className(), qPrintable(name));
    return found;
}
template <typename T, typename Parent>
T *control(const std::unique_ptr<Parent> &parent, const QString &name)
{
    return control<T>(parent.get(), name);
}
// An editor's round button index (0-4).
EditorButton *noteButton(const QObject *editor, int index);
template <typename Parent>
EditorButton *noteButton(const std::unique_ptr<Parent> &editor, int index)
{
    return noteButton(editor.get(), index);
}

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
    // Opens the store again through a link to it, as a user's folder behind a
    // link would: false when the link could not be made.
    [[nodiscard]] bool reopenThroughLink();

    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<Notepad> notepad;
};

// A FUSE view of a folder on the disk (view() shows disk()), unmounted when
// it goes; skipReason() says why this machine cannot give one.
class FuseView final
{
public:
    // program: a FUSE filesystem (a path, or a name looked up in PATH) run
    // as program disk view arguments...; empty: none was built here.
    FuseView(const QString &program, const QStringList &arguments);
    ~FuseView();
    FuseView(const FuseView &) = delete;
    FuseView &operator=(const FuseView &) = delete;

    QString disk() const { return m_dir.filePath(QStringLiteral("disk")); }
    QString view() const { return m_dir.filePath(QStringLiteral("view")); }
    QString skipReason() const { return m_skipReason; }

private:
    QTemporaryDir m_dir;
    QString m_skipReason;
    bool m_mounted = false;
};

// Another program's write lock on a store file (a transaction it left
// open) while this lives or until release(): our writes wait for it.
class AnotherProgramsLock final
{
public:
    explicit AnotherProgramsLock(const QString &path);
    ~AnotherProgramsLock();
    AnotherProgramsLock(const AnotherProgramsLock &) = delete;
    AnotherProgramsLock &operator=(const AnotherProgramsLock &) = delete;

    bool isHeld() const { return m_held; }
    void release();

private:
    sqlite3 *m_db = nullptr;
    bool m_held = false;
};

// A full disk, as far as this process can tell, from now on until raised
// again (RLIM_INFINITY). Writes past the size fail instead of raising SIGXFSZ.
void limitFileSize(rlim_t bytes);
