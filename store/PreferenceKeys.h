// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLatin1StringView>

// Every key the program stores, beside its default. Readers fall back to the
// default when nothing (or a value of another kind) is stored; nothing is
// written at first start.
namespace Keys {
inline constexpr QLatin1StringView currentNote{"current-note"};
inline constexpr qint64 currentNoteDefault = 1;

inline constexpr QLatin1StringView font{"font"};
inline constexpr QLatin1StringView fontDefault{"Courier New"};

inline constexpr QLatin1StringView fontSize{"fontsize"};
inline constexpr double fontSizeDefault = 12.0;

inline constexpr QLatin1StringView popupWidth{"popup_width"};
inline constexpr qint64 popupWidthDefault = 400;

inline constexpr QLatin1StringView popupHeight{"popup_height"};
inline constexpr qint64 popupHeightDefault = 300;

// The four flags default to false.
inline constexpr QLatin1StringView fixedPopup{"fixedpopup"};
inline constexpr QLatin1StringView windowed{"windowed"};
inline constexpr QLatin1StringView hideMenuButton{"hidemenubutton"};
inline constexpr QLatin1StringView useFiveNotes{"usefivenotes"};

// JSON of a GlobalKeybindPreferences, as data; absent when none is recorded.
inline constexpr QLatin1StringView keybinding{"keybinding"};

// The windowed-mode window's frame (QWidget::saveGeometry), as data.
inline constexpr QLatin1StringView windowedModeFrame{"windowframe_ScrivletWindowedMode"};
} // namespace Keys
