// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

/**
 * The programs running in this user session, by application id. Each of our
 * programs owns its id as a well-known name on the session bus while it runs.
 */
class RunningApplications
{
public:
    virtual ~RunningApplications() = default;
    // The ids, compared exactly (case-sensitive) by callers.
    virtual QStringList bundleIdentifiers() const = 0;
    bool isRunning(const QString &bundleId) const { return bundleIdentifiers().contains(bundleId); }
};
