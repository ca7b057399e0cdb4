// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Where our two programs and the GSettings module sit relative to each
// other: installed as <bindir>/scrivlet, <libexecdir>/scrivlet/scrivlet-helper
// and <libdir>/scrivlet/scrivlet-gsettings.so (the folders the build was
// configured with), or side by side in the build tree.
namespace InstallLayout {
QString helperPath(const QString &mainProgramDir);
QString mainProgramPath(const QString &helperDir);
QString gsettingsModulePath(const QString &mainProgramDir);
} // namespace InstallLayout
