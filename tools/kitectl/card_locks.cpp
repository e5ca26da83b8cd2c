// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/kitectl/card_locks.h"

#include "kite/frame/platform_root.h"

// Returns the driver's device directory path with the root prefix applied.
std::string CardName() {
    return KtRootedPath(SystemPath::DriverDevicesDir);
}
