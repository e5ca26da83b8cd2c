// SPDX-License-Identifier: GPL-2.0-or-later
// status: what the card and the library know right now.
#include "kite/device/device_types.h"
#include "kite/frame/platform_root.h"
#include "kite/kite.h"
#include "profile/interface_counters.h"
#include "tools/kitectl/command_support.h"
#include "tools/kitectl/commands.h"
#include "tools/kitectl/connection_figures.h"
#include "tools/kitectl/event_hub.h"
#include "tools/kitectl/exit_status.h"
#include "tools/kitectl/session_host.h"

namespace {

// The value starts at 0, and the call's result goes to *code. Each caller must test that code
// before the next Get overwrites it.
int Get(KtResult (*getter)(int*), KtResult* code) {
    int value = 0;
    *code = getter(&value);
    return value;
}

Value RegistrationField(KtResult (*getter)(int*)) {
    KtResult code = 0;
    const int state = Get(getter, &code);
    return NameOrFailure(code, GSM::RegistrationStateName(state));
}

Value FlagField(KtResult (*getter)(int*)) {
    KtResult code = 0;
    const int flag = Get(getter, &code);
    return code < 0 ? Value::Null(FailureNote(code)) : Value::Bool(flag != 0);
}

Value InterfaceField() {
    // Reads the counters of the card's network interface by its fixed name.
    const InterfaceCounters counters = ReadInterface(kKtInterfaceName);
    Value item = Value::Object();
    item.Add("name", "Name", Value::Str(kKtInterfaceName));
    // Without the interface, the item holds only its name and present = false.
    if (!counters.present) {
        item.Add("present", "Present", Value::Bool(false));
        return item;
    }
    item.Add("up", "Up", Value::Bool(counters.up))
        .Add("address", "Address",
             counters.address.empty() ? Value::Null("none") : Value::Str(counters.address));
    // Byte counts are added only when the statistics could be read.
    if (counters.haveStatistics) {
        item.Add("received_bytes", "Received bytes",
                 Value::Int(static_cast<long long>(counters.receivedBytes)))
            .Add("sent_bytes", "Sent bytes",
                 Value::Int(static_cast<long long>(counters.sentBytes)));
    }
    // Run on behalf of another kitectl by the one that holds the connection.
    AddConnectionFigures(item);
    return item;
}

}  // namespace

KITECTL_COMMAND(RunStatus) {
    // The wait runs only when this process is not working for another kitectl.
    if (!context.hosted) LetTheLibrarySettle();

    Value status = Value::Object();
    KtResult code = 0;
    const int device = Get(KtGetDeviceState, &code);
    status.Add("device", "Device", NameOrFailure(code, GSM::DeviceStateName(device)));
    const int sim = Get(KtGetSimState, &code);
    status.Add("sim", "SIM", NameOrFailure(code, GSM::SimStateName(sim)));
    const int pin = Get(KtGetPinState, &code);
    status.Add("pin", "PIN", NameOrFailure(code, PinStateText(pin)));
    status.Add("circuit_switched", "Circuit switched",
               RegistrationField(KtGetCircuitSwitchedState));
    status.Add("packet_switched", "Packet switched", RegistrationField(KtGetPacketSwitchedState));

    char name[64] = {};
    int technology = 0;
    // The operator name and the technology come from this one call, so both fields are judged by
    // its code. OperatorCodeField in between does not change code.
    code = KtGetOperatorName(name, sizeof name, &technology);
    // A failed read is a noted null, and an empty name is null with "none".
    status.Add("operator", "Operator",
               code < 0 ? Value::Null(FailureNote(code))
               : *name  ? Value::Str(name)
                        : Value::Null("none"));
    status.Add("operator_code", "Operator code", OperatorCodeField());
    status.Add("technology", "Technology", NameOrFailure(code, TechnologyText(technology)));
    const int mode = Get(KtGetNetworkSelectionMode, &code);
    status.Add("selection", "Selection", NameOrFailure(code, SelectionModeText(mode)));
    status.Add("attached", "Packet attached", FlagField(KtGetPacketAttachState));
    status.Add("edge", "EDGE", FlagField(KtGetEdgeNetworkState));
    status.Add("hsdpa", "HSDPA", FlagField(KtGetHsdpaNetworkState));

    int rssi = 0, ber = 0;
    code = KtGetSignalQuality(&rssi, &ber);
    const std::string dbm = RssiText(rssi);
    // The signal line has an empty key, so JSON gets the raw value from the rssi key, while text
    // output shows the value with its dBm reading or "(unknown)".
    status.Add("", "Signal",
               code < 0 ? Value::Null(FailureNote(code))
                        : Value::Str(std::to_string(rssi) +
                                     (dbm.empty() ? " (unknown)" : " (" + dbm + ")")));
    status.Add("rssi", "", IntOrFailure(code, rssi));
    status.Add("ber", "Bit error rate", IntOrFailure(code, ber));
    int supported = 0;
    // The antenna level is asked for only when the card reports it can give one. Otherwise the
    // field is left out.
    if (KtIsAntennaLevelSupported(&supported) >= 0 && supported) {
        int level = 0;
        code = KtGetAntennaLevel(&level);
        status.Add("antenna_level", "Antenna level", IntOrFailure(code, level));
    }

    const int connection = Get(KtGetConnectionState, &code);
    status.Add("connection", "Connection",
               NameOrFailure(code, GSM::ConnectionStateName(connection)));
    // The interface is shown only when the connection state was read and is Connected.
    if (code >= 0 && connection == GSM::Connected)
        status.Add("interface", "Interface", InterfaceField());

    // The voice field appears only for cards that support voice.
    if (KtIsVoiceSupported()) {
        const int voice = Get(KtGetVoiceState, &code);
        status.Add("voice", "Voice call", NameOrFailure(code, GSM::VoiceStateName(voice)));
    }
    context.out.Print(status);
    return ExitOk;
}
