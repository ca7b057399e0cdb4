// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

/**
 * The desktop's start-at-login service: makes the session start a program
 * at each login, or no longer.
 */
class LoginItems
{
public:
    virtual ~LoginItems() = default;
    // True when the change happened.
    [[nodiscard]] virtual bool setEnabled(const QString &bundleId, bool enabled) = 0;
    virtual bool isEnabled(const QString &bundleId) const = 0;
};
