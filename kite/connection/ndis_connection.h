// SPDX-License-Identifier: LGPL-2.1-or-later
// GSM::NdisConnection: the card's WAN call as an IP link on the host.
//
// On a connect request it prepares the card (authentication, PDP context)
// and starts WAN call 1. When the Communicator's poll sees the call up, it
// gives the driver's interface vyn0 the assigned address, makes vyn0 the
// default route and installs the network's name servers; on disconnect it
// ends the call, takes vyn0 down and puts the host's name servers back.
// The device's connectionState follows every step.
//
// Its thread is never started: every operation runs on the thread that
// calls it, under the interface lock (public functions hold it already; the
// reactions on the Communicator thread take it), so card commands and host
// changes never interleave. How the host is changed is chosen per connect:
// see network_steps.h (programs, netlink, helper) and name_service_choice.h
// (resolved, resolvconf, the file, nothing for an unmanaged link).
#pragma once

#include <thread>

#include "kite/connection/name_service_choice.h"
#include "kite/connection/network_steps.h"
#include "kite/device/connection.h"

namespace GSM {

class Device;
struct WanData;

class NdisConnection : public Connection {
  public:
    explicit NdisConnection(Device& device);

    // ---- Thread (never started) -------------------------------------------------
    void Loop() override {}
    int SignalStop() override { return 0; }

    // ---- Connection ---------------------------------------------------------------
    KtResult Init() override;
    void Exit(int disconnectFirst) override;
    KtResult Connect(const char* apn, const char* user, const char* password) override;
    KtResult ExtOperationA(void* p, int a, int b, int c, int d) override;
    KtResult Disconnect() override;
    KtResult ExtOperationB(void* p, int a, int b) override;
    KtResult ExtOperationC(void* p) override;
    void WanCallStateChanged(int call, int state) override;
    void PdpContextChanged(int context, int activated) override;

    // ---- Library start ---------------------------------------------------------------
    // Puts back name servers that a run which died left in place in the
    // host's files (the resolv.conf backup, the resolvconf record). vyn0's
    // link in systemd-resolved is withdrawn when the card is taken up.
    void Prepare();

    bool InterfaceUp() const { return interfaceUp_; }

  private:
    void RegisterConnection();
    void DeregisterConnection();
    // Host side of a connection that ends while the card is going away.
    void ReleaseHost();
    void InstallNameServers(const WanData& data);
    // vyn0's link in systemd-resolved, which only this program gives name
    // servers, is withdrawn beside the card's set-up: the bus call may wait
    // for its whole bound when resolved does not answer. Every step that
    // needs the link or the card's port waits for it first.
    void StartWithdrawingLeftLink();
    void AwaitWithdrawnLink();

    Device& device_;
    bool interfaceUp_ = false;
    NetworkPath networkPath_ = NetworkPath::Programs;
    // Where the name servers of the connection went; RegularFile also
    // stands for "nothing to withdraw" (its restore needs a backup).
    NameService nameService_ = NameService::RegularFile;
    // A record for vyn0 was handed to resolvconf and not withdrawn yet.
    bool resolvconfRecord_ = false;
    // vyn0's link in systemd-resolved holds the servers.
    bool resolvedLink_ = false;
    std::thread leftLinkWithdrawal_;
};

// The library's one data connection, reachable before any card was opened.
NdisConnection& TheNdisConnection();

}  // namespace GSM
