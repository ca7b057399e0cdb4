// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Where our two programs sit relative to each other: installed as
// <prefix>/bin/scrivlet and <prefix>/libexec/scrivlet/scrivlet-helper, or
// side by side in the build tree.
namespace InstallLayout {
QString helperPath(const QString &mainProgramDir);
QString mainProgramPath(const QString &helperDir);
} // namespace InstallLayout
