// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/AppDelegate.h"

#include "platform/base/RunningApplications.h"

namespace Launcher {

AppDelegate::AppDelegate(const RunningApplications &running, QString mainBundleId,
                         QString mainProgramPath, Launch launch)
    : m_running(running)
    , m_mainBundleId(std::move(mainBundleId))
    , m_mainProgramPath(std::move(mainProgramPath))
    , m_launch(std::move(launch))
{}

void AppDelegate::applicationDidFinishLaunching()
{
    if (m_running.isRunning(m_mainBundleId))
        return;
    // By absolute path next to this helper, never through PATH; the outcome is not reported.
    (void)m_launch(m_mainProgramPath);
}

} // namespace Launcher
