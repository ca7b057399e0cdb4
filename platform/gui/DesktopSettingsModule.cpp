// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/DesktopSettingsModule.h"

#include "platform/base/Logging.h"

#include <QDir>
#include <QFile>

#include <dlfcn.h>

namespace DesktopSettingsModule {

std::unique_ptr<DesktopSettings> load(const QString &path)
{
    // Only a path we built: a relative one would be looked up by the loader.
    if (!QDir::isAbsolutePath(path)) {
        qCWarning(lcHotKey).noquote() << "GNOME's settings module has no absolute path:" << path;
        return nullptr;
    }
    // Never closed: GLib's types, once registered, cannot be unloaded.
    void *module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        qCWarning(lcHotKey).noquote() << "GNOME's settings could not be loaded:" << dlerror();
        return nullptr;
    }
    using Factory = DesktopSettings *(*)();
    const auto make = reinterpret_cast<Factory>(dlsym(module, kFactory));
    if (!make) {
        qCWarning(lcHotKey).noquote() << path << "is not Scrivlet's settings module";
        return nullptr;
    }
    qCDebug(lcHotKey).noquote() << "GNOME's settings from" << path;
    return std::unique_ptr<DesktopSettings>(make());
}

} // namespace DesktopSettingsModule
