// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/kitectl/result_text.h"

#include <cstdio>
#include <cstring>

#include "tools/kitectl/exit_status.h"

namespace {

// The upper 16 bits of a code name its family, the lower 16 its detail.
constexpr std::uint32_t kFamilyMask = 0xFFFF0000u;
constexpr std::uint32_t kCardErrors = 0x84010000u;
constexpr std::uint32_t kMessageErrors = 0x84020000u;
constexpr std::uint32_t kSystemErrors = 0x80070000u;

}  // namespace

std::string ResultHex(KtResult code) {
    char text[16];
    // "0x", eight digits and the terminator fit the 16 bytes.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
    return text;
}

std::string ResultText(KtResult code) {
    const auto bits = static_cast<std::uint32_t>(code);
    // For example 0x84010010 has detail 0x10, written after the name as " 16".
    const unsigned detail = bits & 0xFFFFu;
    std::string words = KtResultName(code);
    // The card's own number and the system's text say more than the family.
    if ((bits & kFamilyMask) == kCardErrors || (bits & kFamilyMask) == kMessageErrors) {
        words += " " + std::to_string(detail);
    } else if ((bits & kFamilyMask) == kSystemErrors && code != KtErrorFail) {
        words += ": ";
        words += std::strerror(static_cast<int>(detail));
    }
    return ResultHex(code) + " (" + words + ")";
}

int ExitStatusFor(KtResult code) {
    // Non-negative results count as success; only negative codes are failures.
    if (code >= 0) return ExitOk;
    if (code == KtErrorDeviceNotAvailable) return ExitNoCard;
    if (code == KtErrorPortBusy || code == KtErrorBusyTimeout || code == KtErrorCardBusy ||
        code == KtErrorCardInUse || code == KtErrorPortHeld) {
        return ExitBusy;
    }
    // Every other negative code, including those with no status of their own.
    return ExitFailed;
}
