// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/gui/HotKeyCenter.h"

// Where the session lets no program grab keys: registrations exist but never
// fire, and the first one says so once.
class NullHotKeyCenter final : public HotKeyCenter
{
public:
    QString routeDescription() const override;
    bool needsDesktopBinding() const override { return true; }

protected:
    [[nodiscard]] bool grab(HotKey &hotKey) override;
    void ungrab(HotKey &) override {}

private:
    bool m_told = false;
};
