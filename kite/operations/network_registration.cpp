// SPDX-License-Identifier: LGPL-2.1-or-later
// Network registration and operators: packet attach, selection mode, the
// operator's name, the scan and the choice of a network.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kite/device/device.h"
#include "kite/frame/api_call.h"
#include "kite/kite.h"
#include "kite/operations/operator_answers.h"
#include "kite/operations/operator_list.h"
#include "kite/operations/operator_record.h"
#include "kite/operations/text_output.h"

namespace {

using GSM::Device;
using GSM::GuardFull;
using GSM::SendModeNormal;
using GSM::TheDevice;

// Seven digits at most (RequireOperatorDigits) and the terminating zero.
constexpr unsigned kOperatorCodeBufferSize = 8;

// The code's digits of the last scan's networks (KtGetScanEntryDigits);
// guarded by the interface lock.
std::vector<std::string>& LastScanDigits() {
    static std::vector<std::string> digits;
    return digits;
}

// Switches the engine's quote mode on for one command and off again however
// the command ends, so that CR or LF inside a quoted name stays in its line.
class QuoteModeScope {
  public:
    explicit QuoteModeScope(Device& device) : device_(device) { device_.SetQuoteMode(1); }
    ~QuoteModeScope() { device_.SetQuoteMode(0); }
    QuoteModeScope(const QuoteModeScope&) = delete;
    QuoteModeScope& operator=(const QuoteModeScope&) = delete;

  private:
    Device& device_;
};

// Platform-3 cards list one operator per line and answer within 90 s; the
// others put every operator on one line and may take 180 s.
void ScanInto(Device& device, GSM::OperatorList& list) {
    const GSM::CardFacts card = device.Card();
    if (GSM::IsPlatform3(card)) {
        device.SetTimeoutSeconds(90);
        device.AppendText("AT+COPS=?");
        device.Send(SendModeNormal);
        while (!device.HasFinal()) {
            GSM::ReadScanOperatorLine(device, list);
            device.SkipLine();
        }
    } else {
        device.SetTimeoutSeconds(180);
        device.AppendText("AT+COPS=?");
        device.Send(SendModeNormal);
        GSM::ReadScanListLine(device, !GSM::HasNoUmts(card), list);
        device.SkipLine();
    }
    device.End();
}

}  // namespace

KtResult KtGetPacketAttachState(int* out) {
    return KtLockedCall([&] {
        Device& device = TheDevice();
        device.RequireGuard(GuardFull);
        if (out == nullptr) KtThrow(KtErrorInvalidArgument);
        int attached = 0;
        device.SetTimeoutSeconds(10);
        device.AppendText("AT+CGATT?");
        device.Send(SendModeNormal);
        device.Expect("+CGATT:");
        device.ReadInt(attached);
        device.End();
        *out = attached == 1 ? 1 : 0;
        return KtSuccess;
    });
}

KtResult KtGetNetworkSelectionMode(int* out) {
    return KtBusyRetryCall([&] {
        Device& device = TheDevice();
        device.RequireGuard(GuardFull);
        if (out == nullptr) KtThrow(KtErrorInvalidArgument);
        int mode = 0;
        device.SetTimeoutSeconds(10);
        device.AppendText("AT+COPS?");
        device.Send(SendModeNormal);
        device.Expect("+COPS:");
        device.ReadInt(mode);
        device.SkipLine();
        device.End();
        *out = mode;
        return KtSuccess;
    });
}

KtResult KtGetOperatorName(char* buffer, unsigned size, int* out) {
    return KtBusyRetryCall([&] {
        Device& device = TheDevice();
        device.RequireGuard(GuardFull);
        if (buffer != nullptr && size < 2) KtThrow(KtErrorInvalidArgument);
        if (buffer != nullptr) std::memset(buffer, 0, size);
        if (out != nullptr) *out = 0;
        if (!GSM::IsRegistered(device.GetPacketSwitchedState())) return KtSuccess;

        KtString name;
        int technology = 0;
        {
            QuoteModeScope quoteMode(device);
            device.SetTimeoutSeconds(10);
            device.AppendText("AT+COPS=3,0;+COPS?");
            device.Send(SendModeNormal);
            GSM::ReadOperatorName(device, out != nullptr, name, technology);
            device.SkipLine();
            device.End();
        }
        if (buffer != nullptr) GSM::CopyToBuffer(name, buffer, size);
        if (out != nullptr) *out = technology;
        return KtSuccess;
    });
}

// The card writes the code only in the numeric format; the same line sets
// the long name back, the format a card starts with, so that a caller's own
// "AT+COPS?" still reads the name.
KtResult KtGetOperatorCode(char* buffer, unsigned size) {
    return KtBusyRetryCall([&] {
        Device& device = TheDevice();
        device.RequireGuard(GuardFull);
        if (buffer == nullptr || size < kOperatorCodeBufferSize) KtThrow(KtErrorInvalidArgument);
        std::memset(buffer, 0, size);
        if (!GSM::IsRegistered(device.GetPacketSwitchedState())) return KtSuccess;

        KtString digits;
        device.SetTimeoutSeconds(10);
        device.AppendText("AT+COPS=3,2;+COPS?;+COPS=3,0");
        device.Send(SendModeNormal);
        GSM::ReadOperatorDigits(device, GSM::IsPlatform3(device.Card()), digits);
        device.SkipLine();
        device.End();
        std::memcpy(buffer, digits.CStr(), digits.Length());
        return KtSuccess;
    });
}

KtResult KtScanNetworks(OperatorRecord** list, unsigned* count) {
    return KtBusyRetryCall([&] {
        Device& device = TheDevice();
        device.RequireGuard(GuardFull);
        if (list == nullptr || count == nullptr) KtThrow(KtErrorInvalidArgument);
        *list = nullptr;
        *count = 0;
        LastScanDigits().clear();
        // Whatever ends the scan early, the records found so far go with it.
        GSM::OperatorList found;
        ScanInto(device, found);
        LastScanDigits() = found.TakeDigits();
        *list = found.Release(count);
        return KtSuccess;
    });
}

KtResult KtGetScanEntryDigits(unsigned index, char* buffer, unsigned size) {
    return KtLockedCall([&] {
        if (buffer == nullptr || size < kOperatorCodeBufferSize) KtThrow(KtErrorInvalidArgument);
        std::memset(buffer, 0, size);
        const std::vector<std::string>& digits = LastScanDigits();
        if (index >= digits.size()) KtThrow(KtErrorNotAvailable);
        std::memcpy(buffer, digits[index].data(),
                    std::min<std::size_t>(digits[index].size(), size - 1));
        return KtSuccess;
    });
}

namespace {

// AT+COPS=<mode>[,2,"<digits>"][,<AcT>]
void SelectNetwork(int mode, const char* digits, int technology) {
    Device& device = TheDevice();
    device.RequireGuard(GuardFull);
    if (mode == 3) KtThrow(KtErrorNotAvailable);
    device.SetTimeoutSeconds(60);
    device.AppendText("AT+COPS=");
    device.AppendInt(mode);
    if (mode != 0) {
        device.AppendText(",2,\"");
        device.AppendText(digits);
        device.AppendChar('"');
    }
    if (technology != 0) device.AppendText(technology == 1 ? ",0" : ",2");
    device.Send(SendModeNormal);
    device.End();
}

}  // namespace

// A number loses the leading zeros of test networks ("00102" is 102): the
// code is written with at least the five digits of a three-digit MCC and a
// two-digit MNC. KtSelectNetworkByCode takes the digits themselves.
KtResult KtSelectNetwork(int mode, int operatorCode, int technology) {
    return KtBusyRetryCall([&] {
        KtString digits;
        digits.Format("%05d", operatorCode);
        SelectNetwork(mode, digits.CStr(), technology);
        return KtSuccess;
    });
}

KtResult KtSelectNetworkByCode(int mode, const char* operatorDigits, int technology) {
    return KtBusyRetryCall([&] {
        if (mode != 0) {
            if (operatorDigits == nullptr) KtThrow(KtErrorInvalidArgument);
            try {
                GSM::RequireOperatorDigits(KtString(operatorDigits));
            } catch (KtResult) {
                KtThrow(KtErrorInvalidArgument);
            }
        }
        SelectNetwork(mode, operatorDigits != nullptr ? operatorDigits : "", technology);
        return KtSuccess;
    });
}
