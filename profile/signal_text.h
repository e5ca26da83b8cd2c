// SPDX-License-Identifier: GPL-2.0-or-later
// The card's signal figure in the unit people know.
#pragma once

#include <string>

// rssi as dBm (27.007: 0 is -113 dBm or less, 31 is -51 dBm or more), or
// an empty text for 99 (unknown).
std::string RssiText(int rssi);
