// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/device/device_types.h"

namespace GSM {

namespace {

// The template deduces the table's size, so a new name needs no count. Negative or out-of-range
// values get the fallback; for example, DeviceStateName(3) returns "<unknown DeviceState>".
template <int N>
const char* NameOf(const char* const (&names)[N], int value, const char* fallback) {
    return (value >= 0 && value < N) ? names[value] : fallback;
}

}  // namespace

const char* DeviceStateName(int state) {
    static const char* const kNames[] = {"NotFound", "Found", "Initialized"};
    return NameOf(kNames, state, "<unknown DeviceState>");
}

const char* RegistrationStateName(int state) {
    // The indices are the RegistrationState numbers, which are the card's +CREG and +CGREG codes,
    // so a report of 5 prints "RegisteredRoaming".
    static const char* const kNames[] = {"NotRegistered",      "Registered", "Registering",
                                         "RegistrationDenied", "Unknown",    "RegisteredRoaming"};
    return NameOf(kNames, state, "<unknown RegistrationState>");
}

const char* ConnectionStateName(int state) {
    static const char* const kNames[] = {"Disconnected", "Connecting", "Connected",
                                         "Disconnecting"};
    return NameOf(kNames, state, "<unknown ConnectionState>");
}

const char* VoiceStateName(int state) {
    static const char* const kNames[] = {"NotReady", "Disconnected", "Dialing", "Ringing",
                                         "Connected"};
    return NameOf(kNames, state, "<unknown VoiceState>");
}

const char* AccessTechnologyName(int technology) {
    static const char* const kNames[] = {"PacketSwitchedTechnologyNone",
                                         "PacketSwitchedTechnologyGprs",
                                         "PacketSwitchedTechnologyUmts"};
    return NameOf(kNames, technology, "<unknown AccessTechnology>");
}

const char* SimStateName(int state) {
    // Only 1 prints "initialized"; every other value, including 0 and negatives, prints
    // "uninitialized".
    return state == 1 ? "initialized" : "uninitialized";
}

const char* NetworkFlagName(int flag) {
    return flag ? "registered" : "not registered";
}

}  // namespace GSM
