// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/gui/DesktopSettings.h"

#include <QString>

#include <memory>

// GSettings live in a module of their own, loaded only where GNOME's
// settings are used: GIO and the libraries it brings are then never mapped
// on the other desktops.
namespace DesktopSettingsModule {
// The one entry point the module exports.
inline constexpr char kFactory[] = "scrivlet_make_desktop_settings";
// A new DesktopSettings from the module at path (absolute), which stays
// loaded; null, with a warning, when it is missing or not ours.
std::unique_ptr<DesktopSettings> load(const QString &path);
} // namespace DesktopSettingsModule
