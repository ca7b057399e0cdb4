// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

// The status icon: lines of left-aligned text. The theme's symbolic icon by
// the bundle id wins where the desktop has one (it tints it for the panel).
namespace StatusIcon {
QIcon make();
}
