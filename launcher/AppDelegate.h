// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

class RunningApplications;

namespace Launcher {

// The login helper: at launch it starts the main program unless that runs
// already, then stays idle (a running helper means "start at login is on").
class AppDelegate final
{
public:
    using Launch = std::function<bool(const QString &absolutePath)>;

    AppDelegate(const RunningApplications &running, QString mainBundleId, QString mainProgramPath,
                Launch launch);

    void applicationDidFinishLaunching();

private:
    const RunningApplications &m_running;
    QString m_mainBundleId;
    QString m_mainProgramPath;
    Launch m_launch;
};

} // namespace Launcher
