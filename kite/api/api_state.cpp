// SPDX-License-Identifier: LGPL-2.1-or-later
// The getters that read stored state without the interface lock, and the
// client storage.
#include <cstring>

#include "kite/device/device.h"
#include "kite/frame/api_call.h"
#include "kite/frame/library.h"
#include "kite/kite.h"

namespace {

using GSM::Device;
using GSM::TheDevice;

// Initialised library and a non-null output, then the copy.
KtResult CopyState(int* out, int (Device::*read)() const) {
    // The library check comes before the pointer check, so an uninitialised library reports
    // KtErrorNotInitialized even when out is null. The getter is then called through a pointer to
    // a const member of the device, with no interface lock taken.
    if (!KtLibraryInitialized()) return KtErrorNotInitialized;
    if (out == nullptr) return KtErrorInvalidArgument;
    *out = (TheDevice().*read)();
    return KtSuccess;
}

// The full guard, then a non-null output.
template <typename Read>
KtResult GuardedRead(int* out, Read read) {
    // Here the guard is tested before the output pointer, so a failed guard is reported even when
    // out is null. A failure raised in the lambda comes back as KtCall's result.
    return KtCall([&] {
        TheDevice().RequireGuard(GSM::GuardFull);
        if (out == nullptr) KtThrow(KtErrorInvalidArgument);
        *out = read();
        return KtSuccess;
    });
}

}  // namespace

KtResult KtGetDeviceState(int* out) {
    return CopyState(out, &Device::GetDeviceState);
}
KtResult KtGetCircuitSwitchedState(int* out) {
    return CopyState(out, &Device::GetCircuitSwitchedState);
}
KtResult KtGetPacketSwitchedState(int* out) {
    return CopyState(out, &Device::GetPacketSwitchedState);
}
KtResult KtGetEdgeNetworkState(int* out) {
    return CopyState(out, &Device::GetEdgeState);
}
KtResult KtGetHsdpaNetworkState(int* out) {
    return CopyState(out, &Device::GetHsdpaState);
}
KtResult KtGetSimState(int* out) {
    return CopyState(out, &Device::GetSimState);
}
KtResult KtGetVoiceState(int* out) {
    return CopyState(out, &Device::GetVoiceState);
}

// Same order of checks as CopyState: the library first, then the pointer.
KtResult KtGetConnectionState(int* out) {
    if (!KtLibraryInitialized()) return KtErrorNotInitialized;
    if (out == nullptr) return KtErrorInvalidArgument;
    *out = TheDevice().GetConnectionState();
    return KtSuccess;
}

// No initialisation check. The device's answer is returned as it is, not as a KtResult.
int KtIsVoiceSupported() {
    return TheDevice().IsVoiceSupported();
}

// The card test is folded to exactly 0 or 1.
int KtIsCardFlag2Clear() {
    return GSM::IsCardFlag2Clear(TheDevice().Card()) ? 1 : 0;
}

KtResult KtIsAntennaLevelSupported(int* out) {
    return GuardedRead(out, [] { return GSM::IsAntennaLevelCapable(TheDevice().Card()) ? 1 : 0; });
}

// Gives the same answer and the same guard failures as KtIsAntennaLevelSupported.
KtResult KtIsRecentCardType(int* out) {
    return KtIsAntennaLevelSupported(out);
}

KtResult KtGetRemovabilityType(int* out) {
    // removabilityType is atomic and is read under the full guard, unlike the plain getters above.
    return GuardedRead(out, [] { return TheDevice().removabilityType.load(); });
}

KtResult KtGetCallerNumber(char* buffer, unsigned size) {
    if (!KtLibraryInitialized()) return KtErrorNotInitialized;
    // A buffer shorter than two bytes is refused before the device is asked to copy anything into
    // it.
    if (buffer == nullptr || size < 2) return KtErrorInvalidArgument;
    TheDevice().CopyCallerNumber(buffer, size);
    return KtSuccess;
}

KtResult KtSetClientString(const char* text) {
    if (!KtLibraryInitialized()) return KtErrorNotInitialized;
    // Copying the text allocates.
    return KtCall([&] {
        TheDevice().SetClientString(text);
        return KtSuccess;
    });
}

KtResult KtGetClientString(char* buffer, unsigned size) {
    if (!KtLibraryInitialized()) return KtErrorNotInitialized;
    if (buffer == nullptr || size < 2) return KtErrorInvalidArgument;
    TheDevice().CopyClientString(buffer, size);
    return KtSuccess;
}

KtResult KtSetClientValue(int value) {
    if (!KtLibraryInitialized()) return KtErrorNotInitialized;
    // Any int is accepted. It is stored atomically and without the interface lock.
    TheDevice().clientValue.store(value);
    return KtSuccess;
}

KtResult KtGetClientValue(int* out) {
    if (!KtLibraryInitialized()) return KtErrorNotInitialized;
    if (out == nullptr) return KtErrorInvalidArgument;
    *out = TheDevice().clientValue.load();
    return KtSuccess;
}
