// SPDX-License-Identifier: GPL-2.0-or-later
// The fixed rules of the windows, as pure functions over the mirrored
// device values: what the status line says, when buttons are enabled, which
// signal image and technology label to show, how the settings dialog packs
// a network into a list row. The windows apply them; tests check them
// without a display.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

struct DeviceSnapshot;

// ---- Main window --------------------------------------------------------------

// The status line for the given values, or nothing when the combination
// has no row and the line keeps its text. "%s" rows carry the operator name.
std::optional<std::string> StatusTextFor(int deviceState, int connectionState,
                                         int registrationState, const std::string& operatorName);
std::optional<std::string> StatusTextFor(const DeviceSnapshot& device);

// Connect/Disconnect: usable once the card is initialised and registered,
// except while a disconnect is under way.
bool ConnectButtonEnabled(const DeviceSnapshot& device);
// "Disconnect" whenever a connection exists or is being made or ended.
const char* ConnectButtonLabel(int connectionState);
bool SettingsButtonEnabled(int deviceState);

// Signal image 0 to 5 for an rssi value; anything above 31 (99 is "not
// known") shows no signal.
int SignalLevel(int signalQuality);

// The technology label for a network status row 0 to 5 ("" outside).
const char* TechnologyLabel(int networkStatus);

// The technology row the event bridge computes: 0 none, 2 GPRS, 3 EDGE,
// 4 3G, 5 HSDPA (row 1 "GSM" is never produced).
int NetworkStatusFor(bool registered, int technology, int edgeState, int hsdpaState);

// ---- PIN dialog ---------------------------------------------------------------

constexpr int kPinMaxLength = 8;
// OK is offered once more than three characters were typed.
bool PinOkEnabled(std::size_t typedLength);

// ---- Settings dialog ----------------------------------------------------------

// Row data of the network list: the operator code in bits 0 to 19, bit 20
// set for a 3G (access technology 2) network.
constexpr long kNetworkRow3gBit = 0x100000;
constexpr long kNetworkRowCodeMask = 0xFFFFF;
long NetworkRowData(int operatorCode, int accessTechnology);

// The arguments of a manual selection of a row: the operator code and the
// access technology (2 for a 3G row, otherwise 1).
struct ManualSelection {
    int operatorCode;
    int accessTechnology;
};
ManualSelection SelectionForRow(long rowData);

// Column texts of a network row; an unknown status shows an empty cell.
const char* NetworkTypeLabel(int accessTechnology);
const char* NetworkStatusLabel(int status);
