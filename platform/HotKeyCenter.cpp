// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/HotKeyCenter.h"

#include "platform/HotKey.h"
#include "platform/NullHotKeyCenter.h"
#include "platform/PortalHotKeyCenter.h"
#include "platform/X11HotKeyCenter.h"

#include <QGuiApplication>
#include <QStringList>

// Chooses the key-grabbing backend for the session and runs the life of each registration over it.
// registerHotKey builds the HotKey and asks the backend's grab, fire passes a press on to its
// handler, and release, called from the HotKey destructor, undoes the grab. A HotKey keeps a
// reference to its center, so the center must outlive it.
HotKeyCenter::~HotKeyCenter() = default;

std::unique_ptr<HotKeyCenter> HotKeyCenter::createForPlatform(const QString &appId)
{
    // Under XWayland an X grab sees only the keys sent to X programs: a
    // Wayland session goes through the desktop portal even on xcb.
    const bool waylandSession = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                                qgetenv("XDG_SESSION_TYPE") == QByteArrayLiteral("wayland");
    const QString platform = QGuiApplication::platformName();
    // If the X11 backend cannot be created, control falls through to the portal below.
    if (platform == u"xcb" && !waylandSession) {
        if (auto x11 = X11HotKeyCenter::create())
            return x11;
    }
    if (platform == u"xcb" || platform.startsWith(u"wayland"))
        return std::make_unique<PortalHotKeyCenter>(appId);
    return std::make_unique<NullHotKeyCenter>();
}

std::unique_ptr<HotKey> HotKeyCenter::registerHotKey(quint32 keyCode, quint32 carbonMask,
                                                     const QString &name, const QString &keyName)
{
    std::unique_ptr<HotKey> hotKey(new HotKey(*this, keyCode, carbonMask, name, keyName));
    // A failed grab still yields an object, marked refused so that release does not ungrab it.
    hotKey->m_refused = !grab(*hotKey);
    return hotKey;
}

QString HotKeyCenter::displayName(quint32 carbonMask, const QString &keyName)
{
    QStringList parts;
    if (carbonMask & cmdKey)
        parts << QStringLiteral("Ctrl");
    if (carbonMask & optionKey)
        parts << QStringLiteral("Alt");
    if (carbonMask & shiftKey)
        parts << QStringLiteral("Shift");
    if (carbonMask & controlKey)
        parts << QStringLiteral("Super");
    // cmdKey and optionKey with "k" give "Ctrl+Alt+K"; a longer name such as "F5" stays as it is.
    parts << (keyName.size() == 1 ? keyName.toUpper() : keyName);
    return parts.join(u'+');
}

void HotKeyCenter::fire(HotKey &hotKey)
{
    hotKey.keyDown();
}

void HotKeyCenter::release(HotKey &hotKey)
{
    if (!hotKey.m_refused)
        ungrab(hotKey);
}
