// SPDX-License-Identifier: LGPL-2.1-or-later
// The device model's enumerations. The numbers are part of the library's
// interface: the application compares them, and the registration values are
// the card's own codes from "+CREG:" and "+CGREG:".
#pragma once

#include "kite/kite_types.h"

namespace GSM {

enum DeviceState : int {
    NotFound = 0,
    Found = 1,
    Initialized = 2,
};

enum RegistrationState : int {
    NotRegistered = 0,
    Registered = 1,
    Registering = 2,
    RegistrationDenied = 3,
    Unknown = 4,
    RegisteredRoaming = 5,
};

enum ConnectionState : int {
    Disconnected = 0,
    Connecting = 1,
    Connected = 2,
    Disconnecting = 3,
};

enum VoiceState : int {
    VoiceNotReady = 0,
    VoiceDisconnected = 1,
    VoiceDialing = 2,
    VoiceRinging = 3,
    VoiceConnected = 4,
};

enum PacketSwitchedTechnology : int {
    PacketSwitchedTechnologyNone = 0,
    PacketSwitchedTechnologyGprs = 1,
    PacketSwitchedTechnologyUmts = 2,
};

enum PinState : int {
    PinUnknown = 0,
    PinReady = 1,
    SimPin = 2,
    SimPuk = 3,
    SimPin2 = 4,
    SimPuk2 = 5,
    PhNetPin = 6,
    PhNetPuk = 7,
    PhNetSubPin = 8,
    PhNetSubPuk = 9,
    PhSpPin = 10,
    PhSpPuk = 11,
    PhCorpPin = 12,
    PhCorpPuk = 13,
};

// Registered means Registered or RegisteredRoaming, and only those.
inline bool IsRegistered(int state) {
    return state == Registered || state == RegisteredRoaming;
}

// The words the log prints for each value.
const char* DeviceStateName(int state);
const char* RegistrationStateName(int state);
const char* ConnectionStateName(int state);
const char* VoiceStateName(int state);
const char* AccessTechnologyName(int technology);
const char* SimStateName(int state);    // "initialized" / "uninitialized"
const char* NetworkFlagName(int flag);  // "registered" / "not registered"

// The public names stand for the same numbers.
static_assert(int{Initialized} == int{KtDeviceInitialized} &&
                  int{RegisteredRoaming} == int{KtRegisteredRoaming} &&
                  int{Disconnecting} == int{KtDisconnecting} &&
                  int{VoiceConnected} == int{KtVoiceConnected} &&
                  int{PhCorpPuk} == int{KtPhCorpPuk},
              "public state numbers");
// Every value, not only the last of each list: one moved in the middle
// would otherwise go unnoticed.
static_assert(int{NotFound} == int{KtDeviceNotFound} && int{Found} == int{KtDeviceFound},
              "public device states");
static_assert(int{NotRegistered} == int{KtNotRegistered} && int{Registered} == int{KtRegistered} &&
                  int{Registering} == int{KtRegistering} &&
                  int{RegistrationDenied} == int{KtRegistrationDenied} &&
                  int{Unknown} == int{KtRegistrationUnknown},
              "public registration states");
static_assert(int{Disconnected} == int{KtDisconnected} && int{Connecting} == int{KtConnecting} &&
                  int{Connected} == int{KtConnected},
              "public connection states");
static_assert(int{VoiceNotReady} == int{KtVoiceNotReady} &&
                  int{VoiceDisconnected} == int{KtVoiceDisconnected} &&
                  int{VoiceDialing} == int{KtVoiceDialing} &&
                  int{VoiceRinging} == int{KtVoiceRinging},
              "public voice states");
static_assert(int{PinUnknown} == int{KtPinUnknown} && int{PinReady} == int{KtPinReady} &&
                  int{SimPin} == int{KtSimPin} && int{SimPuk} == int{KtSimPuk} &&
                  int{SimPin2} == int{KtSimPin2} && int{SimPuk2} == int{KtSimPuk2} &&
                  int{PhNetPin} == int{KtPhNetPin} && int{PhNetPuk} == int{KtPhNetPuk} &&
                  int{PhNetSubPin} == int{KtPhNetSubPin} &&
                  int{PhNetSubPuk} == int{KtPhNetSubPuk} && int{PhSpPin} == int{KtPhSpPin} &&
                  int{PhSpPuk} == int{KtPhSpPuk} && int{PhCorpPin} == int{KtPhCorpPin},
              "public PIN states");

}  // namespace GSM
