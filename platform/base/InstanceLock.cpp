// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/InstanceLock.h"

#include "platform/base/SafeFile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

InstanceLock::InstanceLock(const QString &path, int waitMs)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (SafeFile::isLink(folder) || !QDir().mkpath(folder))
        return;
    m_fd = ::open(QFile::encodeName(path).constData(),
                  O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (m_fd < 0)
        return; // a read-only folder: nothing can be enforced, nothing is written either
    const QDeadlineTimer deadline(waitMs);
    int error = 0;
    for (;;) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            m_state = State::Held;
            return;
        }
        error = errno;
        if (error != EWOULDBLOCK || deadline.hasExpired())
            break;
        ::usleep(20 * 1000);
    }
    m_state = error == EWOULDBLOCK ? State::HeldByAnother : State::Unavailable;
    ::close(m_fd);
    m_fd = -1;
}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
