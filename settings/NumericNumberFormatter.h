// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QValidator>

#include <optional>

// Keeps a size field to short non-negative whole numbers: at most four
// characters, an optional sign and ASCII digits, value 0 or more; the empty
// text is allowed too. It never rewrites the text.
class NumericNumberFormatter final : public QValidator
{
    Q_OBJECT

public:
    using QValidator::QValidator;

    static bool isPartialStringValid(QStringView text);
    // An optional sign and one or more ASCII digits that fit in 64 bits.
    [[nodiscard]] static std::optional<qint64> decimalInteger(QStringView text);

    State validate(QString &input, int &pos) const override;
};
