// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/InstanceLock.h"

#include "platform/base/SafeFile.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Takes an exclusive flock, trying again until waitMs runs out. The descriptor stays open while
// the lock is held, and closing it in the destructor lets go. Every early return leaves the state
// Unavailable.
InstanceLock::InstanceLock(const QString &path, int waitMs)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (SafeFile::isLink(folder) || !SafeFile::makeFolders(folder))
        return;
    const QByteArray file = QFile::encodeName(path);
    constexpr int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    // O_EXCL tells a file made here from one already there, so only a new one is handed to the
    // folder's owner.
    m_fd = ::open(file.constData(), flags | O_CREAT | O_EXCL, 0600);
    if (m_fd >= 0)
        SafeFile::giveToFolderOwner(path);
    else if (errno == EEXIST)
        m_fd = ::open(file.constData(), flags);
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
        // With waitMs 0 there is one try; with 50, tries come at about 0, 20, 40 and 60 ms.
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
