// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/KeyCombination.h"

#include <QString>

#include <functional>
#include <memory>

class HotKey;

/**
 * The global hot-key facility: hands out HotKey registrations and tells them
 * when their combination is pressed. One backend per kind of session (X11
 * key grabs; none where the session allows no global keys).
 */
class HotKeyCenter
{
public:
    virtual ~HotKeyCenter();

    // The backend for this session, chosen from the Qt platform once.
    static std::unique_ptr<HotKeyCenter> createForPlatform(const QString &appId);

    // name is for messages ("⌥⌘K").
    std::unique_ptr<HotKey> registerHotKey(const KeyCombination &combination,
                                           const QString &name = {});

    // One sentence for the settings window: how the shortcut reaches Scrivlet.
    virtual QString routeDescription() const = 0;
    // Whether the keys reach Scrivlet only through a binding in the desktop's
    // own keyboard settings: nothing here may watch them, and no portal does.
    virtual bool needsDesktopBinding() const { return false; }
    // Told when routeDescription() has changed (the desktop answered later).
    void setRouteChangedHandler(std::function<void()> handler)
    {
        m_routeChanged = std::move(handler);
    }

protected:
    void routeChanged()
    {
        if (m_routeChanged)
            m_routeChanged();
    }
    // Returns false when the system refused the combination.
    [[nodiscard]] virtual bool grab(HotKey &hotKey) = 0;
    virtual void ungrab(HotKey &hotKey) = 0;
    static void fire(HotKey &hotKey);

private:
    friend class HotKey;
    void release(HotKey &hotKey);

    std::function<void()> m_routeChanged;
};
