// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/window_rules.h"

#include "app/app_device_model.h"
#include "app/device_values.h"

using namespace ModemState;

namespace {

// A row column holding this accepts every state, so {NotFound, kAny, kAny} ignores the connection
// and registration values.
constexpr int kAny = -1;

struct StatusRow {
    int deviceState;
    int connectionState;
    int registrationState;
    const char* text;  // "%s" stands for the operator name
};

// Evaluated top to bottom; the first matching row wins.
constexpr StatusRow kStatusRows[] = {
    {NotFound, kAny, kAny, "Device not found"},
    {Found, kAny, kAny, "Initializing..."},
    {Initialized, Disconnected, NotRegistered, "Initialized"},
    {Initialized, Disconnected, Registered, "Registered to %s"},
    {Initialized, Disconnected, Registering, "Searching..."},
    {Initialized, Disconnected, RegistrationDenied, "Registration denied"},
    {Initialized, Disconnected, Unknown, "Initialized"},
    {Initialized, Disconnected, RegisteredRoaming, "Roaming with %s"},
    {Initialized, Disconnected, kAny, ""},
    {Initialized, Connecting, kAny, "Connecting..."},
    {Initialized, Connected, kAny, "Connected to %s"},
    {Initialized, Disconnecting, kAny, "Disconnecting..."},
};

bool Matches(int rowValue, int value) {
    return rowValue == kAny || rowValue == value;
}

constexpr const char* kTechnologyLabels[] = {"", "GSM", "GPRS", "EDGE", "3G", "HSDPA"};

constexpr const char* kNetworkStatusLabels[] = {"-", "Available", "Current", "Forbidden"};

}  // namespace

std::optional<std::string> StatusTextFor(int deviceState, int connectionState,
                                         int registrationState, const std::string& operatorName) {
    for (const StatusRow& row : kStatusRows) {
        if (!Matches(row.deviceState, deviceState) ||
            !Matches(row.connectionState, connectionState) ||
            !Matches(row.registrationState, registrationState)) {
            continue;
        }
        // The {Initialized, Disconnected, kAny} row returns an empty string, which differs from
        // the nothing returned below.
        std::string text = row.text;
        // The name is inserted, never used as a format.
        const std::size_t slot = text.find("%s");
        // Only the first "%s" is replaced: "Roaming with %s" with the name "X" gives "Roaming with
        // X".
        if (slot != std::string::npos) text.replace(slot, 2, operatorName);
        return text;
    }
    // No row matched, for example an Initialized device whose connection state the table does not
    // list.
    return std::nullopt;
}

std::optional<std::string> StatusTextFor(const DeviceSnapshot& device) {
    return StatusTextFor(device.deviceState, device.connectionState, device.registrationState,
                         device.operatorName);
}

// Connecting and Connected keep the button enabled, so the connection can be ended under the
// "Disconnect" label.
bool ConnectButtonEnabled(const DeviceSnapshot& device) {
    return device.deviceState >= Initialized && device.IsRegistered() &&
           device.connectionState != Disconnecting;
}

const char* ConnectButtonLabel(int connectionState) {
    return connectionState != Disconnected ? "Disconnect" : "Connect";
}

bool SettingsButtonEnabled(int deviceState) {
    return deviceState >= Initialized;
}

int SignalLevel(int signalQuality) {
    // Negative values become huge when cast to unsigned, so they also show no signal.
    const unsigned q = static_cast<unsigned>(signalQuality);
    if (q > 31) return 0;
    // Integer division floors: 31 gives 5, 15 gives 2, 6 gives 0.
    return static_cast<int>(5 * q / 31);
}

const char* TechnologyLabel(int networkStatus) {
    // Keeps the index within the six labels.
    if (networkStatus < 0 || networkStatus > 5) return "";
    return kTechnologyLabels[networkStatus];
}

int NetworkStatusFor(bool registered, int technology, int edgeState, int hsdpaState) {
    // An unregistered card counts as having no technology, so edgeState and hsdpaState are then
    // ignored.
    const int t = registered ? technology : PacketSwitchedTechnologyNone;
    if (t == PacketSwitchedTechnologyNone) return 0;
    if (t == PacketSwitchedTechnologyGprs) return edgeState ? 3 : 2;
    // Every technology other than none or GPRS counts as 3G; with hsdpaState 0 it gives 4.
    return hsdpaState ? 5 : 4;
}

bool PinOkEnabled(std::size_t typedLength) {
    // Three typed characters give false, four give true.
    return typedLength > 3;
}

long NetworkRowData(int operatorCode, int accessTechnology) {
    long data = static_cast<long>(operatorCode);
    // Codes must stay below 0x100000 to keep clear of the flag; code 26201 on UMTS becomes
    // 1074777.
    if (accessTechnology == PacketSwitchedTechnologyUmts) data |= kNetworkRow3gBit;
    return data;
}

ManualSelection SelectionForRow(long rowData) {
    // Reverses NetworkRowData: 1074777 gives {26201, 2}, and a row without the bit gives
    // technology 1.
    return {static_cast<int>(rowData & kNetworkRowCodeMask), (rowData & kNetworkRow3gBit) ? 2 : 1};
}

const char* NetworkTypeLabel(int accessTechnology) {
    return accessTechnology == PacketSwitchedTechnologyUmts ? "3G" : "2G";
}

const char* NetworkStatusLabel(int status) {
    // Keeps the index inside the four-entry table.
    if (status < 0 || status > 3) return "";
    return kNetworkStatusLabels[status];
}
