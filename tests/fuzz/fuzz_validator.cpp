// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the size fields' partial-string rule on arbitrary text.
#include "settings/NumericNumberFormatter.h"

#include <QString>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const bool valid = NumericNumberFormatter::isPartialStringValid(text);
    if (valid && !text.isEmpty()) {
        // Accepted text is a short, non-negative decimal integer.
        const auto value = NumericNumberFormatter::decimalInteger(text);
        if (!value || *value < 0 || *value > 9999 || text.size() > 4)
            std::abort();
    }
    NumericNumberFormatter formatter;
    QString copy = text;
    int pos = 0;
    if ((formatter.validate(copy, pos) == QValidator::Acceptable) != valid || copy != text)
        std::abort();
    return 0;
}
