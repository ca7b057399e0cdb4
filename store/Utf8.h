// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace Utf8 {
// The text's UTF-8, or nothing when it holds half a surrogate pair, which
// UTF-8 has no form for. One pass over the text (a big note's save time).
[[nodiscard]] std::optional<QByteArray> exact(QStringView text);
// The text of UTF-8 bytes, a U+FEFF at their start kept as the character it
// is (QString::fromUtf8 drops it as a byte-order mark): what exact() wrote
// reads back as it was.
QString text(QByteArrayView bytes);
} // namespace Utf8
