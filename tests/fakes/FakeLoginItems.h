// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/LoginItems.h"
#include "platform/base/RunningApplications.h"

#include <QSet>

// A login-item service that accepts or refuses as told.
class FakeLoginItems final : public LoginItems
{
public:
    bool setEnabled(const QString &bundleId, bool enabled) override
    {
        ++calls;
        if (refuse)
            return false;
        if (enabled)
            m_enabled.insert(bundleId);
        else
            m_enabled.remove(bundleId);
        return true;
    }
    bool isEnabled(const QString &bundleId) const override { return m_enabled.contains(bundleId); }

    bool refuse = false;
    int calls = 0;
    QSet<QString> m_enabled;
};

class FakeRunningApplications final : public RunningApplications
{
public:
    QStringList bundleIdentifiers() const override { return ids; }
    QStringList ids;
};
