// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <initializer_list>
#include <thread>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal delivered on the main
// thread (self-pipe), so that ending the program can save first. A main
// thread that does not take the signal up within a second (stuck laying out
// a huge line) is not waited for: the signal then ends the program as it
// would have without us, and the recovery files hold what was typed.
// SIGINT and SIGHUP ignored at start (nohup) are left ignored.
class UnixSignalWatcher final : public QObject
{
    Q_OBJECT

public:
    explicit UnixSignalWatcher(std::initializer_list<int> signalNumbers, QObject *parent = nullptr);
    ~UnixSignalWatcher() override;

signals:
    void received(int signalNumber);

private:
    void readPending();

    QSocketNotifier *m_notifier = nullptr;
    std::thread m_watchdog;
};
