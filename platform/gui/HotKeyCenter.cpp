// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/HotKeyCenter.h"

#include "platform/gui/HotKey.h"
#include "platform/gui/NullHotKeyCenter.h"
#include "platform/gui/PortalHotKeyCenter.h"
#include "platform/gui/X11HotKeyCenter.h"

#include <QGuiApplication>

// Picks the backend for the session and does the part of a registration that backends share.
// registerHotKey() builds the HotKey and asks the backend's grab() for it; the HotKey's destructor
// comes back through release() to ungrab(). Backends report a key press through fire().
HotKeyCenter::~HotKeyCenter() = default;

std::unique_ptr<HotKeyCenter> HotKeyCenter::createForPlatform(const QString &appId)
{
    // Under XWayland an X grab sees only the keys sent to X programs: a
    // Wayland session goes through the desktop portal even on xcb.
    const bool waylandSession = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                                qgetenv("XDG_SESSION_TYPE") == QByteArrayLiteral("wayland");
    const QString platform = QGuiApplication::platformName();
    // When the X11 backend cannot be created, control falls through to the portal, since xcb
    // passes the next test as well.
    if (platform == u"xcb" && !waylandSession) {
        if (auto x11 = X11HotKeyCenter::create())
            return x11;
    }
    if (platform == u"xcb" || platform.startsWith(u"wayland"))
        return std::make_unique<PortalHotKeyCenter>(appId);
    return std::make_unique<NullHotKeyCenter>();
}

std::unique_ptr<HotKey> HotKeyCenter::registerHotKey(const KeyCombination &combination,
                                                     const QString &name)
{
    // The constructor is private and open to this class as a friend, which std::make_unique is
    // not.
    std::unique_ptr<HotKey> hotKey(new HotKey(*this, combination, name));
    hotKey->m_refused = !grab(*hotKey);
    return hotKey;
}

void HotKeyCenter::fire(HotKey &hotKey)
{
    hotKey.keyDown();
}

void HotKeyCenter::release(HotKey &hotKey)
{
    // A refused combination was never grabbed, so there is nothing to give back.
    if (!hotKey.m_refused)
        ungrab(hotKey);
}
