// SPDX-License-Identifier: LGPL-2.1-or-later
// The card-info record: what card detection knows about the inserted card.
//
// The record is handed to the application unchanged (KtGetCardInfo), so its
// layout is binary and fixed: 2648 bytes of little-endian 32-bit words and
// ten 260-byte port slots. Device paths in the slots are the ones the system
// knows ("/dev/ttyHS0"); the platform root is applied only where a file is
// opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kite/kite_types.h"

// Set together for every card that detection reports.
constexpr std::uint32_t kPwDetectedCardCapabilities =
    PwCapPortUsableWhileConnected | PwCapDetected | PwCapSystemSelection | PwCapAuthentication;

// The values a detected card's record carries besides its roles.
constexpr std::int32_t kPwDetectedCardType = 0x1220;
constexpr std::int32_t kPwDetectedPlatform = 2;
constexpr std::int32_t kPwDetectedRadioCapability = 11;

// An empty record: size set, everything else zero.
inline void PwEmptyRecord(PwCardInfo& record) {
    std::memset(&record, 0, sizeof record);
    record.size = kPwCardInfoSize;
}
