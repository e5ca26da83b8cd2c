// SPDX-License-Identifier: LGPL-2.1-or-later
// Work the Communicator thread carries out for the device.
#include "kite/communicator/communicator.h"
#include "kite/device/connection.h"
#include "kite/device/device.h"
#include "kite/device/device_queries.h"
#include "kite/frame/api_call.h"
#include "kite/frame/log.h"

namespace GSM {

// This runs on the Communicator thread because the roaming check sends a command to the card, and
// the receiver only posts the report.
void Device::PacketSwitchedRegistrationChanged(int stat) {
    if (stat == RegisteredRoaming) {
        try {
            const int network = QueryOperatorCode(*this);
            // If the registered operator pairs with either of the SIM's two home network codes in
            // virtualHomeNetworks, roaming is reported as plain registration.
            if (virtualHomeNetworks.Matches(network, simHomeNetworks[0].load()) ||
                virtualHomeNetworks.Matches(network, simHomeNetworks[1].load())) {
                KtLog(KtLogInfo,
                      "Kt: Network and SIM pair seems to belong to a virtual home network, "
                      "hiding roaming...");
                stat = Registered;
            }
        } catch (KtResult) {
            // Without the network's code the report stands as it came.
        } catch (const std::bad_alloc&) {
            // Likewise when there was no memory to ask for it.
        }
    }
    // If the query fails, stat is stored as it was reported; the setter then updates the signal
    // and EDGE values for the new state.
    SetPacketSwitchedState(stat, 0);
}

void Device::PdpContextChanged(int context, int activated) {
    KtLog(KtLogInfo, "Kt: PDP context #%d got %s", context,
          activated ? "activated" : "deactivated");
    // Any nonzero activation is stored as 1.
    pdpContextActive.store(activated ? 1 : 0);
    if (currentConnection_ != nullptr) currentConnection_->PdpContextChanged(context, activated);
}

void Device::WanCallStateChanged(int call, int state) {
    KtLog(KtLogInfo, "Kt: WAN call #%d state changed to %d", call, state);
    if (currentConnection_ != nullptr) currentConnection_->WanCallStateChanged(call, state);
}

void Device::HandlePdpContextChange(int contextId, int activated) {
    PdpContextChanged(contextId, activated);
}

void Device::HandlePacketSwitchedRegistration(int stat) {
    PacketSwitchedRegistrationChanged(stat);
}

void Device::RunEdgeQuery() {
    // The EDGE query needs only a card that is not NotFound, while the HSDPA query below needs
    // Initialized. Both run only on EDGE-capable cards.
    if (GetDeviceState() == NotFound || !IsEdgeCapable(Card())) return;
    // KtCall turns the query's thrown failure into a result code. The result is discarded because
    // the card's _OCTI report updates the EDGE state itself.
    const KtResult code = KtCall([this] {
        QueryEdgeState(*this);
        return KtSuccess;
    });
    if (code < 0) {
        KtLog(KtLogError, "Kt: Querying EDGE network state failed with 0x%x",
              static_cast<unsigned>(code));
    }
}

void Device::RunHsdpaQuery() {
    if (GetDeviceState() != Initialized || !IsEdgeCapable(Card())) return;
    const KtResult code = KtCall([this] {
        // The HSDPA answer is applied here, non-silently, so the application is notified when it
        // changes.
        SetHsdpaState(QueryHsdpaState(*this), 0);
        return KtSuccess;
    });
    if (code < 0) {
        KtLog(KtLogError, "Kt: Querying HSDPA network state failed with 0x%x",
              static_cast<unsigned>(code));
    }
}

int Device::PollWanCallState(int contextId) {
    // This call has no KtCall wrapper, so whatever the query throws reaches the caller.
    return QueryWanCallState(*this, contextId);
}

void Device::HandleWanCallState(int contextId, int state) {
    WanCallStateChanged(contextId, state);
}

}  // namespace GSM
