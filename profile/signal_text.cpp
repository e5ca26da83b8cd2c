// SPDX-License-Identifier: GPL-2.0-or-later
#include "profile/signal_text.h"

std::string RssiText(int rssi) {
    if (rssi < 0 || rssi > 31) return "";
    // Each step is 2 dB, so 0 gives -113 and 31 gives -51. The value 99, or any value outside 0 to
    // 31, gives "".
    return std::to_string(-113 + 2 * rssi) + " dBm";
}
