// SPDX-License-Identifier: LGPL-2.1-or-later
// Result codes: the one way a failure travels through the library.
//
// A result code is a signed 32-bit value: 0 is success, every failure is
// negative (bit 31 set). Inside the library a failure is thrown as a bare
// KtResult and caught once by the public function, the operation or the
// thread body that started the work.
#pragma once

#include <cstdint>

using KtResult = std::int32_t;

constexpr KtResult KtLibraryError(int n) {
    return static_cast<KtResult>(0x84000000u | static_cast<std::uint32_t>(n));
}
constexpr KtResult KtCmeError(int n) {
    return static_cast<KtResult>(0x84010000u | static_cast<std::uint32_t>(n));
}
constexpr KtResult KtCmsError(int n) {
    return static_cast<KtResult>(0x84020000u | static_cast<std::uint32_t>(n));
}

constexpr KtResult KtSuccess = 0;
constexpr KtResult KtErrorFail = static_cast<KtResult>(0x80004005u);
constexpr KtResult KtErrorOutOfMemory = static_cast<KtResult>(0x8007000Eu);

constexpr KtResult KtErrorNotInitialized = KtLibraryError(1);
constexpr KtResult KtErrorAnswerTimeout = KtLibraryError(2);
constexpr KtResult KtErrorAtError = KtLibraryError(3);
constexpr KtResult KtErrorUnexpectedAnswer = KtLibraryError(4);
constexpr KtResult KtErrorUnknownDeviceError = KtLibraryError(5);
constexpr KtResult KtErrorInvalidArgument = KtLibraryError(6);
constexpr KtResult KtErrorNotSupported = KtLibraryError(7);
constexpr KtResult KtErrorNotAvailable = KtLibraryError(8);
constexpr KtResult KtErrorDeviceNotAvailable = KtLibraryError(9);
constexpr KtResult KtErrorDeviceNotReady = KtLibraryError(10);
constexpr KtResult KtErrorAnswerQueueEmpty = KtLibraryError(11);
constexpr KtResult KtErrorNotConnected = KtLibraryError(12);
constexpr KtResult KtErrorAlreadyConnected = KtLibraryError(13);
constexpr KtResult KtErrorNoCall = KtLibraryError(14);
constexpr KtResult KtErrorCallInProgress = KtLibraryError(15);
constexpr KtResult KtErrorTruncatedHex = KtLibraryError(17);
constexpr KtResult KtErrorConnectionLost = KtLibraryError(18);
constexpr KtResult KtErrorVoiceNotSupported = KtLibraryError(19);
constexpr KtResult KtErrorNoOwnNumber = KtLibraryError(20);
constexpr KtResult KtErrorPortBusy = KtLibraryError(21);
constexpr KtResult KtErrorBadSmsPdu = KtLibraryError(27);
constexpr KtResult KtErrorBusyTimeout = KtLibraryError(28);
constexpr KtResult KtErrorSystemCommandFailed = KtLibraryError(29);
// The network helper cannot do its work for this user: it is not where the
// library looks, the user may not run it (not in its group), or it runs
// without its capability. Checked before a connection dials.
constexpr KtResult KtErrorHelperMissing = KtLibraryError(40);
constexpr KtResult KtErrorHelperNotPermitted = KtLibraryError(41);
constexpr KtResult KtErrorHelperNoCapability = KtLibraryError(42);
// Another program holds the card's command port.
constexpr KtResult KtErrorCardInUse = KtLibraryError(30);
// A program that does not use this library (a modem prober, a terminal
// program) has the card's command port open; KtGetPortHolder names it.
constexpr KtResult KtErrorPortHeld = KtLibraryError(31);

// The card's "busy" answer, retried by the busy loop of the public functions.
constexpr KtResult KtErrorCardBusy = KtCmeError(769);

// errno (or a POSIX-threads return value) as a result code. A value that is
// already a result code (negative) passes through unchanged.
constexpr KtResult KtResultFromErrno(int e) {
    if (e > 0)
        return static_cast<KtResult>(0x80070000u | (static_cast<std::uint32_t>(e) & 0xFFFFu));
    if (e == 0) return KtErrorFail;
    return e;
}

// Raises a result code; the only exception type the library throws.
[[noreturn]] inline void KtThrow(KtResult code) {
    throw code;
}

// Raises KtResultFromErrno of the current errno.
[[noreturn]] void KtThrowErrno();

// A short English name for a result code ("KtErrorAnswerTimeout",
// "+CME ERROR: 10", ...) for messages shown to people.
const char* KtResultName(KtResult code);
