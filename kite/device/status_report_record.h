// SPDX-License-Identifier: LGPL-2.1-or-later
// The record of notification 15: a status report that the card delivered
// without storing it. The library allocates it with malloc; the receiver of
// the notification owns it and releases it with KtFreeMemory.
#pragma once

#include <cstdint>

#include "kite/kite_types.h"

// A record allocated with malloc and filled in; null when memory is short.
StatusReportRecord* NewStatusReportRecord(std::int32_t time, const char* recipient,
                                          std::uint8_t status);
