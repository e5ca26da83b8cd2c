// SPDX-License-Identifier: LGPL-2.1-or-later
// Which frequency bands the card may use ("_OPBM").
#include "kite/device/device.h"
#include "kite/frame/api_call.h"
#include "kite/frame/log.h"
#include "kite/kite.h"
#include "kite/operations/answer_rejection.h"
#include "kite/operations/band_table.h"

namespace {

using GSM::Device;
using GSM::GuardFull;
using GSM::SendModeNormal;
using GSM::TheDevice;

// Shared by both readers: a 10-second answer timeout, then the query; the caller reads the answer
// lines until the final result.
void SendBandQuery(Device& device) {
    device.SetTimeoutSeconds(10);
    device.AppendText("AT_OPBM?");
    device.Send(SendModeNormal);
}

}  // namespace

// Builds two masks from one query: first gets the bit of each band the card lists that has a
// library bit, second only those listed as enabled. The outputs are zeroed only after the null
// check passes.
KtResult KtGetBandStates(int* first, int* second) {
    return KtBusyRetryCall([&] {
        Device& device = TheDevice();
        device.RequireGuard(GuardFull);
        if (first == nullptr || second == nullptr) KtThrow(KtErrorInvalidArgument);
        *first = 0;
        *second = 0;
        const bool quoted = GSM::BandsQuoted(device.Card().cardType);
        SendBandQuery(device);
        // A malformed line is logged and skipped here, so one bad line never fails the call,
        // unlike KtGetBandState.
        while (!device.HasFinal()) {
            const GSM::BandLine band = GSM::ReadBandLine(device, quoted);
            device.SkipLine();
            if (!band.wellFormed) {
                KtLog(KtLogWarning,
                      "Kt: KtGetBandStates(): _OPBM answer is incorrectly formatted, ignoring "
                      "line...");
                continue;
            }
            // Bands this library has no bit for are the card's own business.
            const int bit = GSM::BandBit(band.name.CStr());
            // A band name with no library bit adds nothing to either mask.
            if (bit == 0) continue;
            *first |= bit;
            if (band.enabled) *second |= bit;
        }
        device.End();
        return KtSuccess;
    });
}

// Answers for one band: *first becomes 1 when the card lists it, *second 1 when that line says
// enabled; both stay 0 when it is absent. An empty name from BandName means an unknown band bit.
KtResult KtGetBandState(int band, int* first, int* second) {
    return KtBusyRetryCall([&] {
        Device& device = TheDevice();
        device.RequireGuard(GuardFull);
        const char* name = GSM::BandName(band);
        if (first == nullptr || second == nullptr || *name == '\0') {
            KtThrow(KtErrorInvalidArgument);
        }
        KtString key;
        // The key matches the form the card prints, so for such cards the name is wrapped in
        // double quotes.
        if (GSM::BandsQuoted(device.Card().cardType)) {
            key.Format("\"%s\"", name);
        } else {
            key.Assign(name);
        }
        *first = 0;
        *second = 0;
        SendBandQuery(device);
        while (!device.HasFinal()) {
            KtString line;
            device.ReadRest(line);
            device.SkipLine();
            if (!GSM::IsBandLineFor(line, key)) continue;
            bool enabled = false;
            // A matching line without a readable state discards the rest of the answer and fails
            // with KtErrorUnexpectedAnswer.
            if (!GSM::EndsInBandState(line, &enabled)) GSM::RejectAnswer(device);
            *first = 1;
            *second = enabled ? 1 : 0;
        }
        device.End();
        return KtSuccess;
    });
}

KtResult KtSetBandState(int band, int state) {
    return KtBusyRetryCall([&] {
        Device& device = TheDevice();
        device.RequireGuard(GuardFull);
        const char* name = GSM::BandName(band);
        if (*name == '\0') KtThrow(KtErrorInvalidArgument);
        device.SetTimeoutSeconds(30);
        device.AppendText("AT_OPBM=\"");
        device.AppendText(name);
        // Any nonzero state enables: KtBandDcs with state 5 sends the band's name quoted, then
        // ",1".
        device.AppendText(state != 0 ? "\",1" : "\",0");
        device.Send(SendModeNormal);
        device.End();
        return KtSuccess;
    });
}

// One command per band; a failure stops the walk and the bands already
// changed stay changed.
KtResult KtSetBandStates(int bandMask, int state) {
    return KtBusyRetryCall([&] {
        TheDevice().RequireGuard(GuardFull);
        // Unsigned, so a negative mask still tests bit 31 cleanly; a bit at or above kBandCount
        // throws only when the walk reaches it, after lower bands were already sent.
        const unsigned mask = static_cast<unsigned>(bandMask);
        for (int bit = 0; bit < 32; ++bit) {
            if ((mask & (1u << bit)) == 0) continue;
            if (bit >= GSM::kBandCount) KtThrow(KtErrorInvalidArgument);
            const KtResult rc = KtSetBandState(1 << bit, state);
            if (rc < 0) return rc;
        }
        return KtSuccess;
    });
}

KtResult KtEnableAllBands() {
    return KtBusyRetryCall([&] {
        Device& device = TheDevice();
        device.RequireGuard(GuardFull);
        device.SetTimeoutSeconds(30);
        // One command turns on every band the card has.
        device.AppendText("AT_OPBM=\"ANY\",1");
        device.Send(SendModeNormal);
        device.End();
        return KtSuccess;
    });
}
