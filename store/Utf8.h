// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QStringView>

#include <optional>

namespace Utf8 {
// The text's UTF-8, or nothing when it holds half a surrogate pair, which
// UTF-8 has no form for. One pass over the text (a big note's save time).
[[nodiscard]] std::optional<QByteArray> exact(QStringView text);
} // namespace Utf8
