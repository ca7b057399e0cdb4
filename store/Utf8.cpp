// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Utf8.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace Utf8 {

std::optional<QByteArray> exact(QStringView text)
{
    // Stateless: a high surrogate at the very end is an error here, not the
    // first half of a pair the next call would bring.
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return bytes;
}

QString text(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

} // namespace Utf8
