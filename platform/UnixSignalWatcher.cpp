// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/UnixSignalWatcher.h"

#include "platform/Logging.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Carries a Unix signal from its handler into the Qt event loop through a socket pair: onSignal
// writes the signal number as one byte to g_fds[0], and a notifier on g_fds[1] lets readPending
// emit it. The pair is global because a signal handler gets no object pointer; -1 means that it is
// not made yet.
int g_fds[2] = {-1, -1};

extern "C" void onSignal(int number)
{
    const unsigned char byte = static_cast<unsigned char>(number);
    const ssize_t written = ::write(g_fds[0], &byte, 1);
    (void)written; // nothing else is safe to do in a signal handler
}

} // namespace

UnixSignalWatcher::UnixSignalWatcher(std::initializer_list<int> signalNumbers, QObject *parent)
    : QObject(parent)
{
    if (g_fds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_fds) != 0) {
        qCWarning(lcShell) << "cannot watch termination signals";
        return;
    }
    ::fcntl(g_fds[0], F_SETFL, O_NONBLOCK);
    ::fcntl(g_fds[1], F_SETFL, O_NONBLOCK);
    m_notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UnixSignalWatcher::readPending);
    // The handlers go in last, so that onSignal finds the sockets ready.
    for (int number : signalNumbers) {
        struct sigaction action
        {
        };
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(number, &action, nullptr);
    }
}

UnixSignalWatcher::~UnixSignalWatcher() = default;

void UnixSignalWatcher::readPending()
{
    unsigned char byte = 0;
    // The read end is non-blocking, so the loop stops once the pending bytes are used up.
    while (::read(g_fds[1], &byte, 1) == 1)
        emit received(byte);
}
