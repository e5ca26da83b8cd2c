// The library's state numbers as the windows compare them. The getters hand
// them out as plain ints; the numbers are part of the library's interface.
#pragma once

namespace ModemState {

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

enum PacketSwitchedTechnology : int {
    PacketSwitchedTechnologyNone = 0,
    PacketSwitchedTechnologyGprs = 1,
    PacketSwitchedTechnologyUmts = 2,
};

// Only the states the main window tells apart; the library knows more.
enum PinState : int {
    PinUnknown = 0,
    PinReady = 1,
    SimPin = 2,
    SimPuk = 3,
};

}  // namespace ModemState
