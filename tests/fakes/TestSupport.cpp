// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include "editor/EditorButton.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <utility>

EditorButton *noteButton(const QObject *editor, int index)
{
    return control<EditorButton>(editor, QStringLiteral("note%1Btn").arg(index));
}

StdoutCapture::StdoutCapture()
{
    std::fflush(stdout);
    char name[] = "/tmp/scrivlet-stdout-XXXXXX";
    m_fileFd = ::mkstemp(name);
    ::unlink(name);
    m_savedFd = ::dup(STDOUT_FILENO);
    ::dup2(m_fileFd, STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture()
{
    std::fflush(stdout);
    ::dup2(m_savedFd, STDOUT_FILENO);
    ::close(m_savedFd);
    ::close(m_fileFd);
}

QStringList StdoutCapture::lines()
{
    std::fflush(stdout);
    QFile file;
    QByteArray all;
    const off_t end = ::lseek(m_fileFd, 0, SEEK_END);
    all.resize(end);
    const ssize_t got = ::pread(m_fileFd, all.data(), size_t(end), 0);
    all.resize(got > 0 ? qsizetype(got) : 0);
    QString text = QString::fromUtf8(all);
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

FuseView::FuseView(const QString &program, const QStringList &arguments)
{
    const QString found =
        QFileInfo(program).isAbsolute() ? program : QStandardPaths::findExecutable(program);
    if (program.isEmpty() || !QFileInfo(found).isExecutable()) {
        m_skipReason = program.isEmpty()
                           ? QStringLiteral("needs a FUSE filesystem this build did not make")
                           : QStringLiteral("needs %1, which is not installed").arg(program);
        return;
    }
    if (!QFileInfo::exists(QStringLiteral("/dev/fuse"))) {
        m_skipReason = QStringLiteral("needs /dev/fuse");
        return;
    }
    QDir().mkpath(disk());
    QDir().mkpath(view());
    m_mounted = QProcess::execute(found, QStringList{disk(), view()} + arguments) == 0;
    if (!m_mounted)
        m_skipReason = QStringLiteral("%1 could not mount here (no FUSE for this user?)")
                           .arg(QFileInfo(program).fileName());
}

FuseView::~FuseView()
{
    if (!m_mounted)
        return;
    QString unmount = QStandardPaths::findExecutable(QStringLiteral("fusermount3"));
    if (unmount.isEmpty())
        unmount = QStandardPaths::findExecutable(QStringLiteral("fusermount"));
    (void)QProcess::execute(unmount, {QStringLiteral("-u"), view()});
}

TempStore::TempStore()
{
    reopen();
}

void TempStore::reopen()
{
    notepad.reset();
    defaults.reset();
    defaults = std::make_unique<UserDefaults>(path());
    notepad = std::make_unique<Notepad>(*defaults);
}

bool TempStore::reopenThroughLink()
{
    notepad.reset();
    defaults.reset();
    const QString linked = dir.filePath(QStringLiteral("linked/defaults.sqlite"));
    if (!QDir().mkpath(QFileInfo(linked).absolutePath()) || !QFile::link(path(), linked))
        return false;
    defaults = std::make_unique<UserDefaults>(linked);
    notepad = std::make_unique<Notepad>(*defaults);
    return true;
}

void limitFileSize(rlim_t bytes)
{
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit
    {
    };
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = std::min(bytes, limit.rlim_max);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

AnotherProgramsLock::AnotherProgramsLock(const QString &path)
{
    if (sqlite3_open(QFile::encodeName(path).constData(), &m_db) == SQLITE_OK)
        m_held = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
}

AnotherProgramsLock::~AnotherProgramsLock()
{
    release();
    sqlite3_close(m_db);
}

void AnotherProgramsLock::release()
{
    if (std::exchange(m_held, false))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}
