// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/connection/ndis_connection.h"

#include "kite/communicator/communicator.h"
#include "kite/communicator/driver_scan.h"
#include "kite/connection/host_program.h"
#include "kite/connection/leftover_link.h"
#include "kite/connection/name_servers.h"
#include "kite/connection/network_steps.h"
#include "kite/connection/packet_data.h"
#include "kite/connection/resolved_link.h"
#include "kite/device/device.h"
#include "kite/frame/api_call.h"
#include "kite/frame/card_hold.h"
#include "kite/frame/library.h"
#include "kite/frame/log.h"
#include "kite/frame/platform_root.h"
#include "kite/kite.h"

namespace GSM {

namespace {

constexpr int kDataCall = 1;
// The WAN call states the card reports that the connection acts on.
constexpr int kWanCallDown = 0;
constexpr int kWanCallUp = 1;
constexpr int kWanCallFailed = 3;
// The kind of error notification for a connection that failed on its own.
constexpr int kErrorKindConnection = 1;
static_assert(kErrorKindConnection == KtErrorKindConnection, "public error kind");

bool IsEmpty(const char* text) {
    return text == nullptr || *text == '\0';
}

// Every text goes into a command line; one that would end its field early
// could change what the card is told, so it is refused before anything is
// sent.
void CheckConnectArguments(const char* apn, const char* user, const char* password,
                           bool withCredentials) {
    bool safe = ApnTextProblem(apn) == KtTextFits;
    if (withCredentials) {
        safe = safe && CredentialTextProblem(user) == KtTextFits &&
               CredentialTextProblem(password) == KtTextFits;
    }
    if (!safe) KtThrow(KtErrorInvalidArgument);
}

// The repair at start, when a card is there: its command port is the lock
// that says whose connection may be live. Another program holding it may
// have its name servers installed and its link up, so then nothing is
// touched; otherwise the repair runs under the same hold.
bool MayRepairAtStart(KtNodeHold& hold) {
    PwCardInfo card;
    PwEmptyRecord(card);
    PwScanDriver(card);
    if (!PwCardPresentIn(card)) return true;
    const KtResult held = hold.Take(KtRooted(card.ports[PwPortApplication]));
    if (held == KtErrorCardInUse) {
        KtLog(KtLogInfo, "Kt: Another program has the card; leaving its host settings alone");
        return false;
    }
    // A node that cannot be opened is no card another program uses.
    return true;
}

void RepairLeftBehind(int cardPort) {
    RestoreDnsLeftBehind();
    WithdrawDnsLeftBehind();
    ClearLeftoverLink(cardPort);
}

}  // namespace

NdisConnection::NdisConnection(Device& device) : device_(device) {}

NdisConnection& TheNdisConnection() {
    // Never destroyed: the device may still end a connection while the
    // program's static objects go away.
    static NdisConnection* connection = new NdisConnection(TheDevice());
    return *connection;
}

void NdisConnection::Prepare() {
    KtNodeHold hold;
    if (!MayRepairAtStart(hold)) return;
    RepairLeftBehind(hold.Descriptor());
}

KtResult NdisConnection::Init() {
    interfaceUp_ = false;
    // The device opened the card's port, which no other program can hold
    // now: what is left on the host is from a run that died.
    RepairLeftBehind(device_.Descriptor());
    StartWithdrawingLeftLink();
    return KtSuccess;
}

void NdisConnection::StartWithdrawingLeftLink() {
    AwaitWithdrawnLink();
    const int port = device_.Descriptor();
    leftLinkWithdrawal_ = std::thread([port] {
        try {
            if (ResolvedIsRunning()) RevertResolvedLink(ChooseNetworkPath(), port);
        } catch (KtResult code) {
            KtLog(KtLogWarning, "Kt: vyn0's link in systemd-resolved not withdrawn, rc=0x%x",
                  static_cast<unsigned>(code));
        }
    });
}

void NdisConnection::AwaitWithdrawnLink() {
    if (leftLinkWithdrawal_.joinable()) leftLinkWithdrawal_.join();
}

void NdisConnection::Exit(int disconnectFirst) {
    // The withdrawal uses the card's port, which closes after this.
    AwaitWithdrawnLink();
    // The card can be told only while the receiver still hears it. When
    // nothing is to be sent (the card is gone, or there is no call to end),
    // the command another thread may be waiting on with the interface lock
    // is of no use any more: the device closes its port right after this,
    // so that wait ends now, not at its time-out.
    const bool tellCard = disconnectFirst != 0 && device_.IsRunning();
    if (!tellCard || device_.GetConnectionState() == Disconnected) device_.Answers().Abort();
    ScopedLock lock(KtInterfaceLock());
    const int state = device_.GetConnectionState();
    if (state == Disconnected && !interfaceUp_ && !resolvconfRecord_ && !resolvedLink_) return;
    if (state != Disconnected) device_.SetConnectionState(Disconnecting);
    // The device refuses every guarded command while it exits, so the call
    // is stopped directly.
    if (tellCard && state != Disconnected) {
        KtCall([&] {
            SendWanCallCommand(device_, kDataCall, 0, 1);
            return KtSuccess;
        });
    }
    // Whether or not the card could be told, the host must not keep the
    // configuration of a link that is gone.
    KtCall([&] {
        DeregisterConnection();
        return KtSuccess;
    });
    device_.SetConnectionState(Disconnected);
}

KtResult NdisConnection::Connect(const char* apn, const char* user, const char* password) {
    return KtLockedCall([&] {
        device_.RequireGuard(GuardFull);
        if (device_.GetConnectionState() != Disconnected) KtThrow(KtErrorAlreadyConnected);
        const bool authenticate = HasExtendedSetup(device_.Card());
        const bool withCredentials = !IsEmpty(user) && !IsEmpty(password);
        CheckConnectArguments(apn, user, password, authenticate && withCredentials);
        // A helper this user cannot use would fail only after the call is up.
        if (ChooseNetworkPath() == NetworkPath::Helper) CheckNetworkHelper();
        // A run that died while connected may have left the link
        // configured; "route add" would then fail.
        ClearLeftoverLink(device_.Descriptor());

        device_.SetConnectionState(Connecting);
        try {
            if (authenticate) {
                if (withCredentials) {
                    SetAuthentication(device_, 1, user, password);
                } else {
                    SetAuthentication(device_, 0, nullptr, nullptr);
                }
            }
            if (apn != nullptr) SetPdpContext(device_, kDataContext, apn);
            WanCallCommand(device_, kDataCall, 1, 1);
        } catch (KtResult) {
            device_.SetConnectionState(Disconnected);
            throw;
        }
        // The interface is configured later, when the poll sees the call up.
        return KtSuccess;
    });
}

KtResult NdisConnection::Disconnect() {
    return KtLockedCall([&] {
        // A call that is still being set up can always be ended, even on a
        // card whose port is otherwise busy during a call: the attempt might
        // never complete on its own.
        const bool attempt = device_.GetConnectionState() == Connecting;
        device_.RequireGuard(attempt ? GuardBasic : GuardFull);
        if (device_.GetConnectionState() == Disconnected) KtThrow(KtErrorNotConnected);
        device_.SetConnectionState(Disconnecting);
        const KtResult stopped = KtCall([&] {
            WanCallCommand(device_, kDataCall, 0, 1);
            return KtSuccess;
        });
        const KtResult released = KtCall([&] {
            DeregisterConnection();
            return KtSuccess;
        });
        device_.SetConnectionState(Disconnected);
        return stopped < 0 ? stopped : released;
    });
}

KtResult NdisConnection::ExtOperationA(void*, int, int, int, int) {
    return KtErrorNotSupported;
}

KtResult NdisConnection::ExtOperationB(void*, int, int) {
    return KtErrorNotSupported;
}

KtResult NdisConnection::ExtOperationC(void*) {
    return KtErrorNotSupported;
}

void NdisConnection::WanCallStateChanged(int call, int state) {
    if (call != kDataCall) return;
    ScopedLock lock(KtInterfaceLock());
    // A state polled before a disconnect that ran meanwhile is stale: only a
    // call still being set up is acted on.
    if (device_.GetConnectionState() != Connecting) return;
    switch (state) {
        case kWanCallDown:
            device_.SetConnectionState(Disconnected);
            break;
        case kWanCallUp: {
            const KtResult rc = KtCall([&] {
                RegisterConnection();
                return KtSuccess;
            });
            if (rc < 0) {
                KtLog(KtLogError,
                      "NdisConnection::WanCallStateChanged(): RegisterConnection() failed with "
                      "0x%x, disconnecting...",
                      static_cast<unsigned>(rc));
                TheCommunicator().PostError(kErrorKindConnection, rc, 0);
                Disconnect();
                break;
            }
            KtLog(KtLogInfo, "Connection successfully registered");
            device_.SetConnectionState(Connected);
            break;
        }
        case kWanCallFailed:
            TheCommunicator().PostError(kErrorKindConnection, KtErrorConnectionLost, 0);
            device_.SetConnectionState(Disconnected);
            break;
        default:
            break;
    }
}

void NdisConnection::PdpContextChanged(int context, int activated) {
    if (context != kDataContext || activated != 0) return;
    ScopedLock lock(KtInterfaceLock());
    // A context lost while the call is still being set up is left to the
    // WAN call poll.
    if (device_.GetConnectionState() == Connected) Disconnect();
}

void NdisConnection::RegisterConnection() {
    interfaceUp_ = false;
    WanData data;
    QueryWanData(device_, kDataCall, data);
    // Only well-formed addresses reach the host's programs; a card that
    // listed nothing for the call leaves them empty.
    if (!IsDottedAddress(data.ip.CStr()) || !IsDottedAddress(data.dns1.CStr()) ||
        !IsDottedAddress(data.dns2.CStr())) {
        KtThrow(KtErrorUnexpectedAnswer);
    }

    networkPath_ = ChooseNetworkPath();
    BringInterfaceUp(networkPath_, data.ip.CStr(), device_.Descriptor(), &interfaceUp_);
    InstallNameServers(data);
}

void NdisConnection::InstallNameServers(const WanData& data) {
    AwaitWithdrawnLink();
    nameService_ = ChooseNameService();
    if (nameService_ == NameService::Resolved) {
        resolvedLink_ = true;
        if (GiveServersToResolved(networkPath_, data.dns1.CStr(), data.dns2.CStr(),
                                  device_.Descriptor()))
            return;
        // The old way, as if resolved were not there.
        nameService_ = HasResolvconf()      ? NameService::Resolvconf
                       : ResolvConfIsLink() ? NameService::UnmanagedLink
                                            : NameService::RegularFile;
    }
    switch (nameService_) {
        case NameService::Resolvconf:
            RegisterDnsViaResolvconf(data);
            resolvconfRecord_ = true;
            break;
        case NameService::RegularFile:
            RegisterDns(data);
            break;
        default:
            break;
    }
}

void NdisConnection::DeregisterConnection() {
    if (interfaceUp_) {
        TakeInterfaceDown(networkPath_, device_.Descriptor());
        interfaceUp_ = false;
    }
    if (resolvedLink_) {
        RevertResolvedLink(networkPath_, device_.Descriptor());
        resolvedLink_ = false;
    }
    if (resolvconfRecord_) {
        DeregisterDnsViaResolvconf();
        resolvconfRecord_ = false;
    } else if (nameService_ == NameService::RegularFile) {
        RestoreDns();
    }
}

}  // namespace GSM
