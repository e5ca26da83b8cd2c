// SPDX-License-Identifier: LGPL-2.1-or-later
// The card's identity strings, the extended error report of the last failed
// call and the card's "AT_OSPDS" command.
#include <cstring>

#include "kite/device/device.h"
#include "kite/frame/api_call.h"
#include "kite/frame/log.h"
#include "kite/kite.h"
#include "kite/operations/sim_pin.h"
#include "kite/operations/text_output.h"

namespace {

using GSM::Device;
using GSM::GuardFull;
using GSM::SendModeNormal;
using GSM::TheDevice;

// The guard, the buffer check (minimum size) and a cleared buffer; then
// read() fills the text, which is copied cut to the buffer.
template <typename Read>
KtResult ReadIdentity(char* buffer, unsigned size, unsigned minimumSize, Read read) {
    return KtLockedCall([&] {
        Device& device = TheDevice();
        device.RequireGuard(GuardFull);
        if (buffer == nullptr || size < minimumSize) KtThrow(KtErrorInvalidArgument);
        std::memset(buffer, 0, size);
        KtString text;
        read(device, text);
        GSM::CopyToBuffer(text, buffer, size);
        return KtSuccess;
    });
}

void SendCommand(Device& device, const char* command) {
    device.SetTimeoutSeconds(10);
    device.AppendText(command);
    device.Send(SendModeNormal);
}

// The first information line, whole.
void ReadFirstLine(Device& device, const char* command, KtString& text) {
    SendCommand(device, command);
    device.ReadRest(text);
    device.End();
}

// A line "<prefix><text>" when the card sends one; "" without.
void ReadOptionalPrefixed(Device& device, const char* command, const char* prefix, KtString& text) {
    SendCommand(device, command);
    if (!device.HasFinal()) {
        device.Expect(prefix);
        device.ReadRest(text);
    }
    device.End();
}

// Most cards answer "AT+CGSN" with "<IMEI>,<serial number>".
void ReadCgsnPart(Device& device, bool serialPart, KtString& text) {
    KtString line;
    ReadFirstLine(device, "AT+CGSN", line);
    const int comma = line.FindChar(',');
    if (comma < 0) {
        KtLog(KtLogWarning, serialPart ? "Kt: No serial number found in the answer"
                                       : "Kt: No IMEI found in the answer");
        text.Clear();
        return;
    }
    if (serialPart) {
        text.Assign(line.CStr() + comma + 1);
    } else if (comma == 0) {
        text.Clear();
    } else {
        text = line.Left(comma);
    }
}

}  // namespace

KtResult KtGetSerialNumber(char* buffer, unsigned size) {
    return ReadIdentity(buffer, size, 2, [](Device& device, KtString& text) {
        if (GSM::IsPlatform3(device.Card())) {
            SendCommand(device, "AT_OGSN");
            device.Expect("_OGSN: ");
            device.ReadRest(text);
            device.End();
        } else {
            ReadCgsnPart(device, true, text);
        }
    });
}

KtResult KtGetImei(char* buffer, unsigned size) {
    return ReadIdentity(buffer, size, 2, [](Device& device, KtString& text) {
        if (GSM::IsPlatform3(device.Card())) {
            ReadFirstLine(device, "AT+CGSN", text);
        } else {
            ReadCgsnPart(device, false, text);
        }
    });
}

KtResult KtGetOwnNumber(char* buffer, unsigned size) {
    return ReadIdentity(buffer, size, 2, [](Device& device, KtString& text) {
        // A SIM that is not ready has no number to give.
        if (!GSM::QuerySimStatus(device)) KtThrow(KtErrorNoOwnNumber);
        ReadOptionalPrefixed(device, "AT+CNUM", "+CNUM:", text);
    });
}

KtResult KtGetHardwareVersion(char* buffer, unsigned size) {
    return ReadIdentity(buffer, size, 2, [](Device& device, KtString& text) {
        try {
            SendCommand(device, "AT_OHWV");
            device.Expect("_OHWV: ");
            device.ReadRest(text);
            device.End();
        } catch (KtResult code) {
            // Cards without a hardware version answer a plain "ERROR".
            if (code != KtErrorAtError) throw;
            text.Clear();
        }
    });
}

KtResult KtGetFirmwareVersion(char* buffer, unsigned size) {
    return ReadIdentity(buffer, size, 2, [](Device& device, KtString& text) {
        ReadFirstLine(device, "AT+CGMR", text);
    });
}

KtResult KtGetModelName(char* buffer, unsigned size) {
    return ReadIdentity(buffer, size, 1, [](Device& device, KtString& text) {
        ReadFirstLine(device, "AT+CGMM", text);
    });
}

KtResult KtGetExtendedErrorReport(char* buffer, unsigned size) {
    return ReadIdentity(buffer, size, 2, [](Device& device, KtString& text) {
        ReadOptionalPrefixed(device, "AT+CEER", "+CEER: ", text);
    });
}

KtResult KtExecuteOspds() {
    return KtLockedCall([&] {
        Device& device = TheDevice();
        device.RequireGuard(GuardFull);
        SendCommand(device, "AT_OSPDS");
        device.End();
        return KtSuccess;
    });
}
