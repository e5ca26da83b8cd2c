// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/images.h"

#include "app/images/icon.xpm"
#include "app/images/logo.xpm"
#include "app/images/signal.xpm"

const char* const* const kLogoXpm = logo_xpm;
const char* const* const kIconXpm = icon_xpm;
// Indexed by signal level, 0 to kSignalLevels - 1; the initialiser must list one image per level.
const char* const* const kSignalXpm[kSignalLevels] = {
    signal_0_xpm, signal_1_xpm, signal_2_xpm, signal_3_xpm, signal_4_xpm, signal_5_xpm,
};
