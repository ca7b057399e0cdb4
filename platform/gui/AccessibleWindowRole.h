// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessible>

class QWidget;

// Screen readers tell a window from a dialog by its role, and Qt gives a
// window that is a plain QWidget the role of a client area ("filler"). A
// window says which it is with set(); install(), once before any window
// exists, has Qt's accessibility report that role.
namespace AccessibleWindowRole {
void set(QWidget &window, QAccessible::Role role);
void install();
} // namespace AccessibleWindowRole
