// SPDX-License-Identifier: LGPL-2.1-or-later
// Kite: result codes, the outcome of every public function.
//
// A result code is a signed 32-bit value: 0 is success, every failure is
// negative (bit 31 set), so a caller tests "result < 0". The codes are
// macros of type KtResult so that C and C++ callers alike can use them in
// constant expressions, switch labels included.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t KtResult;

// The families: the library's own failures and the card's "+CME ERROR: n"
// and "+CMS ERROR: n"; system failures are 0x80070000 | errno.
#define KtLibraryError(n) ((KtResult)(0x84000000u | (uint32_t)(n)))
#define KtCmeError(n) ((KtResult)(0x84010000u | (uint32_t)(n)))
#define KtCmsError(n) ((KtResult)(0x84020000u | (uint32_t)(n)))

#define KtSuccess ((KtResult)0)
#define KtErrorFail ((KtResult)0x80004005u)
#define KtErrorOutOfMemory ((KtResult)0x8007000Eu)

#define KtErrorNotInitialized KtLibraryError(1)
#define KtErrorAnswerTimeout KtLibraryError(2)
#define KtErrorAtError KtLibraryError(3)
#define KtErrorUnexpectedAnswer KtLibraryError(4)
#define KtErrorUnknownDeviceError KtLibraryError(5)
#define KtErrorInvalidArgument KtLibraryError(6)
#define KtErrorNotSupported KtLibraryError(7)
#define KtErrorNotAvailable KtLibraryError(8)
#define KtErrorDeviceNotAvailable KtLibraryError(9)
#define KtErrorDeviceNotReady KtLibraryError(10)
#define KtErrorAnswerQueueEmpty KtLibraryError(11)
#define KtErrorNotConnected KtLibraryError(12)
#define KtErrorAlreadyConnected KtLibraryError(13)
#define KtErrorNoCall KtLibraryError(14)
#define KtErrorCallInProgress KtLibraryError(15)
#define KtErrorTruncatedHex KtLibraryError(17)
#define KtErrorConnectionLost KtLibraryError(18)
#define KtErrorVoiceNotSupported KtLibraryError(19)
#define KtErrorNoOwnNumber KtLibraryError(20)
#define KtErrorPortBusy KtLibraryError(21)
#define KtErrorBadSmsPdu KtLibraryError(27)
#define KtErrorBusyTimeout KtLibraryError(28)
#define KtErrorSystemCommandFailed KtLibraryError(29)
// Another program holds the card's command port.
#define KtErrorCardInUse KtLibraryError(30)
/* A program that does not use this library (a modem prober, a terminal
   program) has the card's command port open; KtGetPortHolder names it. */
#define KtErrorPortHeld KtLibraryError(31)
/* The network helper cannot do its work for this user: it is not where the
   library looks, the user may not run it (not in its group), or it runs
   without its capability. Checked before a connection dials. */
#define KtErrorHelperMissing KtLibraryError(40)
#define KtErrorHelperNotPermitted KtLibraryError(41)
#define KtErrorHelperNoCapability KtLibraryError(42)

// The card's "busy" answer, retried by the busy loop of the public functions.
#define KtErrorCardBusy KtCmeError(769)

#ifdef __cplusplus
}
#endif
