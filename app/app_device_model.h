// SPDX-License-Identifier: GPL-2.0-or-later
// The application's mirror of the few device values the windows show, and
// the bridge that keeps it current from the library's notifications.
//
// The library calls OnLibraryEvent and OnLibraryError on its own thread.
// They re-read the changed value through the library's getter, store it in
// the record and post a custom event to the main window; the window's
// handlers run on the GUI thread and read the record. A small mutex keeps
// every read consistent with a whole update (the operator name in
// particular is never seen half rewritten).
#pragma once

#include <mutex>
#include <string>

#include "kite/kite.h"

// One consistent copy of the record.
struct DeviceSnapshot {
    int deviceState = 0;        // ModemState::DeviceState
    int registrationState = 0;  // ModemState::RegistrationState (packet-switched)
    int connectionState = 0;    // ModemState::ConnectionState
    int signalQuality = 0;      // rssi as the card reports it (0..31, 99 unknown)
    char operatorName[17] = {};
    int technology = 0;     // ModemState::PacketSwitchedTechnology
    int networkStatus = 0;  // row of the technology label: 0, 2, 3, 4 or 5
    int edgeState = 0;      // the serving cell offers EDGE (flag)
    int hsdpaState = 0;     // the serving cell offers HSDPA (flag)

    bool IsRegistered() const;
};

class AppDeviceModel {
  public:
    // The record lives from static initialisation to process exit; at exit
    // it shuts the library down if the program has not done so.
    ~AppDeviceModel();

    // Starts the library with the two callbacks below, unless it already
    // runs (then 0).
    static KtResult Initialize();
    // Shuts the library down if it runs; always 0.
    static KtResult Uninitialize();

    // The library's callbacks (its own thread, one call at a time).
    static void OnLibraryEvent(int kind, int* data);
    static void OnLibraryError(int kind, int code, int extra);

    // Registered or roaming.
    static bool IsRegistered();
    // Recomputes the technology row and posts EVT_NETWORK_STATUS_CHANGED
    // when it changed.
    static void UpdateNetworkStatus();

    // ---- Read accessors (any thread) ------------------------------------
    static DeviceSnapshot Snapshot();
    static int GetDeviceState();
    static int GetRegistrationState();
    static int GetConnectionState();
    static int GetSignalQuality();
    static std::string GetOperatorName();
    static int GetTechnology();
    static int GetNetworkStatus();
    static int GetEdgeState();
    static int GetHsdpaState();

    // Back to the start values (all zero). The program never needs it; tests
    // start each case from a clean record.
    static void Reset();

  private:
    AppDeviceModel() = default;

    static AppDeviceModel record;

    std::mutex lock;
    DeviceSnapshot values;
};
