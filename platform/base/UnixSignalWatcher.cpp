// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/UnixSignalWatcher.h"

#include "platform/base/Logging.h"

#include <QSocketNotifier>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// What the handler may touch: a pipe, a semaphore and lock-free atomics.
int g_fds[2] = {-1, -1};
sem_t g_arrived;
std::atomic<int> g_pending{0};
std::atomic<bool> g_answered{false};
std::atomic<bool> g_stopping{false};
constexpr auto kAnswerTime = std::chrono::milliseconds(900);

extern "C" void onSignal(int number)
{
    const unsigned char byte = static_cast<unsigned char>(number);
    const ssize_t written = ::write(g_fds[0], &byte, 1);
    (void)written;
    int none = 0;
    g_pending.compare_exchange_strong(none, number);
    sem_post(&g_arrived);
}

void watch()
{
    for (;;) {
        while (sem_wait(&g_arrived) != 0) {
        }
        if (g_stopping.load())
            return;
        const auto deadline = std::chrono::steady_clock::now() + kAnswerTime;
        while (!g_answered.load() && !g_stopping.load() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (g_stopping.load())
            return;
        if (g_answered.load())
            continue;
        // The main thread is busy beyond reason: end as the signal would have.
        const int number = g_pending.load();
        static const char said[] =
            "scrivlet.shell: busy when asked to end; ending without storing the open note "
            "(its recovery file keeps the typing)\n";
        const ssize_t written = ::write(STDERR_FILENO, said, sizeof said - 1);
        (void)written;
        ::signal(number, SIG_DFL);
        ::kill(::getpid(), number);
        return;
    }
}

} // namespace

UnixSignalWatcher::UnixSignalWatcher(std::initializer_list<int> signalNumbers, QObject *parent)
    : QObject(parent)
{
    if (g_fds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_fds) != 0) {
        qCWarning(lcSession) << "cannot watch termination signals";
        return;
    }
    if (sem_init(&g_arrived, 0, 0) == 0)
        m_watchdog = std::thread(watch);
    ::fcntl(g_fds[0], F_SETFL, O_NONBLOCK);
    ::fcntl(g_fds[1], F_SETFL, O_NONBLOCK);
    m_notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UnixSignalWatcher::readPending);
    for (int number : signalNumbers) {
        // A hangup or an interrupt ignored when we start stays ignored: whoever
        // started us chose that (nohup, a script's job in the background). The
        // session ends us with SIGTERM, always taken, so that the note is stored.
        struct sigaction previous
        {
        };
        if (number != SIGTERM && ::sigaction(number, nullptr, &previous) == 0 &&
            previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action
        {
        };
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(number, &action, nullptr);
    }
}

UnixSignalWatcher::~UnixSignalWatcher()
{
    if (m_watchdog.joinable()) {
        g_answered.store(true);
        g_stopping.store(true);
        sem_post(&g_arrived);
        m_watchdog.join();
    }
}

void UnixSignalWatcher::readPending()
{
    g_answered.store(true);
    unsigned char byte = 0;
    while (::read(g_fds[1], &byte, 1) == 1)
        emit received(byte);
}
