// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/frame/result.h"

#include <cerrno>

void KtThrowErrno() {
    // errno is read at this call, so it must come before anything else that can change errno. An
    // errno of 0 becomes KtErrorFail, and ENOENT (2) becomes 0x80070002.
    KtThrow(KtResultFromErrno(errno));
}

const char* KtResultName(KtResult code) {
    struct Entry {
        KtResult code;
        const char* name;
    };
    static const Entry kNames[] = {
        {KtSuccess, "success"},
        {KtErrorFail, "KtErrorFail"},
        {KtErrorOutOfMemory, "KtErrorOutOfMemory"},
        {KtErrorNotInitialized, "KtErrorNotInitialized"},
        {KtErrorAnswerTimeout, "KtErrorAnswerTimeout"},
        {KtErrorAtError, "KtErrorAtError"},
        {KtErrorUnexpectedAnswer, "KtErrorUnexpectedAnswer"},
        {KtErrorUnknownDeviceError, "KtErrorUnknownDeviceError"},
        {KtErrorInvalidArgument, "KtErrorInvalidArgument"},
        {KtErrorNotSupported, "KtErrorNotSupported"},
        {KtErrorNotAvailable, "KtErrorNotAvailable"},
        {KtErrorDeviceNotAvailable, "KtErrorDeviceNotAvailable"},
        {KtErrorDeviceNotReady, "KtErrorDeviceNotReady"},
        {KtErrorAnswerQueueEmpty, "KtErrorAnswerQueueEmpty"},
        {KtErrorNotConnected, "KtErrorNotConnected"},
        {KtErrorAlreadyConnected, "KtErrorAlreadyConnected"},
        {KtErrorNoCall, "KtErrorNoCall"},
        {KtErrorCallInProgress, "KtErrorCallInProgress"},
        {KtErrorTruncatedHex, "KtErrorTruncatedHex"},
        {KtErrorConnectionLost, "KtErrorConnectionLost"},
        {KtErrorVoiceNotSupported, "KtErrorVoiceNotSupported"},
        {KtErrorNoOwnNumber, "KtErrorNoOwnNumber"},
        {KtErrorPortBusy, "KtErrorPortBusy"},
        {KtErrorBadSmsPdu, "KtErrorBadSmsPdu"},
        {KtErrorBusyTimeout, "KtErrorBusyTimeout"},
        {KtErrorSystemCommandFailed, "KtErrorSystemCommandFailed"},
        {KtErrorHelperMissing, "KtErrorHelperMissing"},
        {KtErrorHelperNotPermitted, "KtErrorHelperNotPermitted"},
        {KtErrorHelperNoCapability, "KtErrorHelperNoCapability"},
        {KtErrorCardInUse, "KtErrorCardInUse"},
        {KtErrorPortHeld, "KtErrorPortHeld"},
    };
    // A linear search of the table; the first entry with an equal code wins.
    for (const Entry& e : kNames) {
        if (e.code == code) return e.name;
    }
    // Codes not in the table are classed by their upper 16 bits. For example, 0x8401000A gives
    // "card error (+CME ERROR)", and any code made by KtResultFromErrno from a positive errno
    // falls in the 0x8007 family.
    const auto u = static_cast<std::uint32_t>(code);
    if ((u & 0xFFFF0000u) == 0x84010000u) return "card error (+CME ERROR)";
    if ((u & 0xFFFF0000u) == 0x84020000u) return "message service error (+CMS ERROR)";
    if ((u & 0xFFFF0000u) == 0x80070000u) return "system error";
    // The low 16 bits, the specific error number, do not appear in the returned text.
    return "unknown result code";
}
