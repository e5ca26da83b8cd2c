// SPDX-License-Identifier: GPL-2.0-or-later
// The library's state numbers as the windows compare them. The getters hand
// them out as plain ints; the numbers are part of the library's interface,
// so the windows use the library's own enumerations.
#pragma once

#include "kite/device/device_types.h"

namespace ModemState = GSM;
