// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/NumericNumberFormatter.h"

#include <QTextBoundaryFinder>

namespace {

qsizetype graphemeCount(QStringView text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), int(text.size()));
    qsizetype count = 0;
    // From position 0 each call moves to the end of the next grapheme; past the last one, or on
    // empty text, the result is not positive and the loop ends.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

} // namespace

std::optional<qint64> NumericNumberFormatter::decimalInteger(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    quint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const quint64 digit = c - u'0';
        // The limit is 2^63, the magnitude of the lowest qint64. The first test must come first,
        // as it keeps the product in the second from wrapping: 922337203685477580 may take a final
        // 8, but not a 9.
        if (magnitude > (quint64(1) << 63) / 10 || magnitude * 10 > (quint64(1) << 63) - digit)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    // The loop lets 2^63 itself through, which fits only with a minus sign.
    if (!negative && magnitude > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    // Negated while unsigned, since 2^63 has no positive qint64 to negate.
    return negative ? qint64(0 - magnitude) : qint64(magnitude);
}

bool NumericNumberFormatter::isPartialStringValid(QStringView text)
{
    // The sign counts too: "+1234" is refused.
    if (graphemeCount(text) >= 5)
        return false;
    // "-0" passes as 0 and "-5" fails; a lone sign has no value and is not empty, so it is refused
    // below.
    if (const auto value = decimalInteger(text))
        return *value >= 0;
    return text.isEmpty();
}

QValidator::State NumericNumberFormatter::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos)
    return isPartialStringValid(input) ? Acceptable : Invalid;
}
