// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/Console.h"

#include <cstdio>

namespace Console {

// Writes the line as UTF-8 by byte count, so an embedded NUL does not cut it short.
void writeLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace Console
