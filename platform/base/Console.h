// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The program's fixed console lines (export errors, keybinding messages, ...).
// They go to standard output verbatim, one line each, flushed at once so that
// a reader on the other end of a pipe sees them in order.
namespace Console {
void writeLine(const QString &line);
}
