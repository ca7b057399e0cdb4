// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// One program per store, also where no session bus tells a second start
// about the first: an exclusive flock on a file beside the store, held for
// the life of this object (the kernel lets it go when the process ends).
class InstanceLock final
{
public:
    enum class State { Held, HeldByAnother, Unavailable };

    // waitMs: how long to wait for another holder that lets go soon (an
    // append from the command line holds it only while it writes).
    explicit InstanceLock(const QString &path, int waitMs = 0);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    State state() const { return m_state; }

private:
    int m_fd = -1;
    State m_state = State::Unavailable;
};
