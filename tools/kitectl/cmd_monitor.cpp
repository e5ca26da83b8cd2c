// SPDX-License-Identifier: GPL-2.0-or-later
// monitor: every notification of the library as it arrives, one line each
// (one JSON object per line with --json), until SIGINT or SIGTERM.
#include <cstdio>
#include <ctime>

#include "kite/device/device_types.h"
#include "kite/device/status_report_record.h"
#include "kite/kite.h"
#include "kite/sms/sms_record.h"
#include "tools/kitectl/command_support.h"
#include "tools/kitectl/commands.h"
#include "tools/kitectl/exit_status.h"
#include "tools/kitectl/result_text.h"
#include "tools/kitectl/session_host.h"

namespace {

// Shows local time to the millisecond. The fraction is the epoch milliseconds modulo 1000, so a
// time 12345 ms after the epoch ends in .345. strftime returns the length it wrote, so the
// fraction is appended right after the seconds.
std::string TimeText(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count() %
        1000;
    struct tm fields;
    localtime_r(&seconds, &fields);
    char text[48];
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &fields);
    std::snprintf(text + length, sizeof text - length, ".%03lld", static_cast<long long>(millis));
    return text;
}

// The getter's result code is ignored, so a failing query leaves the value 0 and is shown as state
// 0.
int Read(KtResult (*getter)(int*)) {
    int value = 0;
    getter(&value);
    return value;
}

// The event's name, its values, and a line for people.
struct Described {
    std::string name;
    Value fields = Value::Object();
    std::string text;
};

// The event only says which value changed. The current value is read back from the library when
// the event is described, so a value that changed again in between shows its newer state.
Described Describe(const LibraryEvent& event) {
    Described d;
    // Error events carry a result code, not a number, and are always named connection_failed.
    if (event.error) {
        d.name = "connection_failed";
        d.fields.Add("code", "", Value::Str(ResultHex(event.code)))
            .Add("code_name", "", Value::Str(KtResultName(event.code)));
        d.text = "connection failed: " + ResultText(event.code);
        return d;
    }
    switch (event.number) {
        case EventDeviceState: {
            const char* state = GSM::DeviceStateName(Read(KtGetDeviceState));
            d.name = "device_state";
            d.fields.Add("state", "", Value::Str(state));
            d.text = std::string("device: ") + state;
            break;
        }
        case EventConnectionState: {
            const char* state = GSM::ConnectionStateName(Read(KtGetConnectionState));
            d.name = "connection_state";
            d.fields.Add("state", "", Value::Str(state));
            d.text = std::string("connection: ") + state;
            break;
        }
        case EventPacketSwitchedState: {
            const char* state = GSM::RegistrationStateName(Read(KtGetPacketSwitchedState));
            d.name = "packet_switched";
            d.fields.Add("state", "", Value::Str(state));
            d.text = std::string("packet-switched registration: ") + state;
            break;
        }
        case EventEdgeState:
        case EventHsdpaState: {
            // Both events share one branch, and the event number picks the getter, the name and
            // the label.
            const bool edge = event.number == EventEdgeState;
            const bool on = Read(edge ? KtGetEdgeNetworkState : KtGetHsdpaNetworkState) != 0;
            d.name = edge ? "edge" : "hsdpa";
            d.fields.Add("available", "", Value::Bool(on));
            d.text =
                std::string(edge ? "EDGE" : "HSDPA") + (on ? ": available" : ": not available");
            break;
        }
        case EventSignalQuality: {
            int rssi = 0, ber = 0;
            KtGetSignalQuality(&rssi, &ber);
            d.name = "signal_quality";
            d.fields.Add("rssi", "", Value::Int(rssi)).Add("ber", "", Value::Int(ber));
            // When RssiText gives an empty string, the part in brackets is left out of the line.
            const std::string dbm = RssiText(rssi);
            d.text = "signal: rssi " + std::to_string(rssi) +
                     (dbm.empty() ? "" : " (" + dbm + ")") + ", ber " + std::to_string(ber);
            break;
        }
        case EventWcdmaSignalQuality: {
            int level = 0;
            // The event is reported as the antenna level. A failing read shows the failure note
            // both in the level field and in the line.
            const KtResult code = KtGetAntennaLevel(&level);
            d.name = "antenna_level";
            d.fields.Add("level", "", IntOrFailure(code, level));
            d.text = "antenna level: " + (code < 0 ? FailureNote(code) : std::to_string(level));
            break;
        }
        case EventVoiceState: {
            const char* state = GSM::VoiceStateName(Read(KtGetVoiceState));
            char caller[64] = {};
            KtGetCallerNumber(caller, sizeof caller);
            d.name = "voice_state";
            d.fields.Add("state", "", Value::Str(state)).Add("caller", "", Value::Str(caller));
            d.text =
                std::string("call: ") + state + (*caller ? std::string(" (") + caller + ")" : "");
            break;
        }
        case EventSimState: {
            const char* state = GSM::SimStateName(Read(KtGetSimState));
            d.name = "sim_state";
            d.fields.Add("state", "", Value::Str(state));
            d.text = std::string("SIM: ") + state;
            break;
        }
        case EventMessageStored:
            d.name = "message_stored";
            // For this event, data holds the storage index itself, not a pointer.
            d.fields.Add("index", "", Value::Int(event.data));
            d.text = "message stored at index " + std::to_string(event.data);
            break;
        case EventMessageReceived: {
            // For the three record events, data carries a pointer to the record. A null pointer
            // leaves only the name, with no fields and an empty text.
            const auto* record = reinterpret_cast<const SmsRecord*>(event.data);
            d.name = "message_received";
            if (record != nullptr) {
                d.fields.Add("number", "", Value::Str(record->number))
                    .Add("text", "", Value::Str(record->text));
                d.text = std::string("message from ") + record->number + ": " + record->text;
            }
            break;
        }
        case EventStatusReport: {
            const auto* record = reinterpret_cast<const StatusReportRecord*>(event.data);
            d.name = "status_report";
            if (record != nullptr) {
                d.fields.Add("recipient", "", Value::Str(record->recipient))
                    .Add("status", "", Value::Int(record->status));
                d.text = std::string("status report for ") + record->recipient + ": status " +
                         std::to_string(record->status);
            }
            break;
        }
        case EventUssdReceived: {
            const auto* record = reinterpret_cast<const UssdReply*>(event.data);
            d.name = "ussd";
            if (record != nullptr) {
                d.fields.Add("status", "", Value::Int(record->status))
                    .Add("text", "", Value::Str(record->text));
                d.text = std::string("USSD from the network: ") + record->text;
            }
            break;
        }
        // An event not handled above is still shown, named by its number, e.g. event 42 becomes
        // event_42.
        default:
            d.name = "event_" + std::to_string(event.number);
            d.text = "event " + std::to_string(event.number);
    }
    return d;
}

void Show(Context& context, const LibraryEvent& event) {
    const Described d = Describe(event);
    const std::string time = TimeText(event.time);
    // With JSON, each event is one object holding time, name, number and details. Otherwise it is
    // one line of time and text.
    if (context.out.Json()) {
        Value line = Value::Object();
        line.Add("time", "", Value::Str(time)).Add("event", "", Value::Str(d.name));
        line.Add("number", "", Value::Int(event.number)).Add("details", "", d.fields);
        context.out.Print(line);
    } else {
        context.out.Text(time + " " + d.text + "\n");
    }
}

}  // namespace

KITECTL_COMMAND(RunMonitor) {
    // Monitoring needs its own hold on the session host, so it is refused when run inside another
    // kitectl.
    if (context.hosted) {
        return context.out.Refuse("monitor cannot run inside another kitectl", ExitBusy);
    }
    context.out.Note("Monitoring the card; press Ctrl-C to stop.");
    SessionHost::HoldOptions options;
    // The hold goes on after the card is lost, so events of a card that is removed and comes back
    // keep being shown.
    options.survivesCardLoss = true;
    options.onEvent = [&](const LibraryEvent& event) {
        Show(context, event);
        // A card that comes back is set up again, as the window does.
        if (!event.error && event.number == EventDeviceState &&
            Read(KtGetDeviceState) == GSM::Found) {
            const KtResult code = KtInitDevice(1, 0);
            if (code < 0) context.out.Fail("setting the card up failed", code);
        }
    };
    // The hold's end reason is not looked at: once the hold returns on SIGINT or SIGTERM, the
    // command exits with ExitOk.
    context.host->Hold(options);
    return ExitOk;
}
