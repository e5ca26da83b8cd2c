// SPDX-License-Identifier: GPL-2.0-or-later
// The XPM images compiled into the program.
#pragma once

// 95 x 37, 314 colours, two characters per pixel.
extern const char* const* const kLogoXpm;
// 16 x 16, 123 colours, two characters per pixel.
extern const char* const* const kIconXpm;
// Signal strength levels 0 to 5: 16 x 16, one character per pixel,
// transparent background, outline #808080, fill #000000.
constexpr int kSignalLevels = 6;
extern const char* const* const kSignalXpm[kSignalLevels];
