// SPDX-License-Identifier: LGPL-2.1-or-later
// Signal quality and the WCDMA antenna level. Both come from a cache that
// the card's reports keep current; the card is asked only when the cache is
// stale.
#include "kite/device/device.h"
#include "kite/frame/api_call.h"
#include "kite/frame/library.h"
#include "kite/kite.h"

namespace {

using GSM::Device;
using GSM::SendModeNormal;
using GSM::TheDevice;

// Marks the next antenna-level change as the answer to our own query, which
// raises no notification, and clears the mark again however the query ends.
class WcdmaEventSuppression {
  public:
    explicit WcdmaEventSuppression(Device& device) : device_(device) {
        device_.wcdmaEventSuppressed.store(1);
    }
    ~WcdmaEventSuppression() { device_.wcdmaEventSuppressed.store(0); }
    WcdmaEventSuppression(const WcdmaEventSuppression&) = delete;
    WcdmaEventSuppression& operator=(const WcdmaEventSuppression&) = delete;

  private:
    Device& device_;
};

}  // namespace

// No interface lock at this level: the cached pair is read without it, and
// only the read from the card takes it.
KtResult KtGetSignalQuality(int* out, int* second) {
    if (!KtLibraryInitialized()) return KtErrorNotInitialized;
    if (out == nullptr) return KtErrorInvalidArgument;
    Device& device = TheDevice();
    int rssi = 0;
    int ber = 0;
    if (GSM::IsRegistered(device.GetPacketSwitchedState())) {
        device.GetSignalQuality(&rssi, &ber);
        if (rssi < 0 || ber < 0) {
            const KtResult rc = KtLockedCall([&] {
                device.RequireGuard(GSM::GuardFull);
                device.SetTimeoutSeconds(10);
                device.AppendText("AT+CSQ");
                device.Send(SendModeNormal);
                device.Expect("+CSQ:");
                device.ReadInt(rssi);
                device.ExpectChar(',');
                device.ReadInt(ber);
                device.End();
                device.SetSignalQuality(rssi, ber, 1);
                return KtSuccess;
            });
            if (rc < 0) return rc;
        }
    }
    *out = rssi;
    if (second != nullptr) *second = ber;
    return KtSuccess;
}

KtResult KtGetAntennaLevel(int* out) {
    return KtLockedCall([&] {
        if (!KtLibraryInitialized()) KtThrow(KtErrorNotInitialized);
        if (out == nullptr) KtThrow(KtErrorInvalidArgument);
        Device& device = TheDevice();
        if (!GSM::IsRegistered(device.GetPacketSwitchedState()) || GSM::HasNoUmts(device.Card())) {
            *out = 0;
            return KtSuccess;
        }
        if (device.GetWcdmaSignalQuality() >= 0) {
            *out = device.GetWcdmaSignalQuality();
            return KtSuccess;
        }
        device.RequireGuard(GSM::GuardFull);
        // Only a UMTS cell has an antenna level.
        int technology = 0;
        const KtResult rc = KtGetOperatorName(nullptr, 0, &technology);
        if (rc < 0) KtThrow(rc);
        if (technology != 2) {
            *out = 0;
            return KtSuccess;
        }
        {
            WcdmaEventSuppression quiet(device);
            device.SetTimeoutSeconds(10);
            device.AppendText("AT_OEANT");
            device.Send(SendModeNormal);
            device.End();
        }
        // The "_OEANT:" report that came with the answer has updated the cache.
        const int level = device.GetWcdmaSignalQuality();
        if (level < 0) KtThrow(KtErrorNotAvailable);
        *out = level;
        return KtSuccess;
    });
}
