// SPDX-License-Identifier: LGPL-2.1-or-later
// One network found by a scan, as the application receives it. A scan hands
// out an array of these in one malloc'd block that KtFreeMemory releases.
#pragma once

#include "kite/kite_types.h"
