// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/NullHotKeyCenter.h"

#include "platform/base/Logging.h"
#include "platform/gui/HotKey.h"

#include <QCoreApplication>

// Gives the same advice in two places: routeDescription() returns it translated for display, and
// the first grab() logs it in English.
QString NullHotKeyCenter::routeDescription() const
{
    return QCoreApplication::translate("HotKeyCenter",
                                       "This desktop lets no program watch keys globally: bind "
                                       "“scrivlet --toggle” in your desktop's keyboard settings "
                                       "instead.");
}

bool NullHotKeyCenter::grab(HotKey &hotKey)
{
    // The flag belongs to this object and is set on the first registration, so later ones add no
    // more warnings.
    if (!m_told) {
        m_told = true;
        qCWarning(lcHotKey).noquote()
            << "The global shortcut" << hotKey.name()
            << "cannot be registered in this session; bind \"scrivlet --toggle\" in the "
               "desktop's keyboard settings instead.";
    }
    // As the registration is not marked refused, release() will call ungrab() for it, which does
    // nothing here.
    return true; // nothing refused it; it simply cannot fire here
}
