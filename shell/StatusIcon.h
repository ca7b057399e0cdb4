// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

// The status icon: lines of left-aligned text.
namespace StatusIcon {
// Drawn to read on light and dark panels alike.
QIcon make();
// The installed theme's symbolic icon, where the desktop's panel tints it;
// else empty.
QString symbolicName();
} // namespace StatusIcon
