// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLatin1StringView>

#include <array>

// The fonts the settings offer by name, in their order (after the system
// font): the title shown and the family stored under "font". Any other family
// stored means the system font.
struct NamedFont
{
    QLatin1StringView title;
    QLatin1StringView family;
};

inline constexpr std::array<NamedFont, 4> namedFonts{{
    {QLatin1StringView("Times New Roman"), QLatin1StringView("Times New Roman")},
    {QLatin1StringView("Courier New"), QLatin1StringView("Courier New")},
    {QLatin1StringView("Futura"), QLatin1StringView("Futura")},
    {QLatin1StringView("San Francisco Mono"), QLatin1StringView("SF Mono")},
}};
