// SPDX-License-Identifier: LGPL-2.1-or-later
// The queries the device runs on its own, on the Communicator thread. Each
// takes the interface lock itself for its command. The device owns these
// declarations; the operations layer (kite/operations/device_queries.cpp),
// which stands above it, implements them.
#pragma once

namespace GSM {

class Device;

// "AT+COPS=3,2;+COPS?": the registered network's numeric code (basic guard,
// busy retry). Throws the failure.
int QueryOperatorCode(Device& device);
// "AT_OCTI?": the card answers with an "_OCTI:" report that updates the
// EDGE state. Returns the EDGE state afterwards. Full guard.
int QueryEdgeState(Device& device);
// "AT_OWCTI?": 1 when the cell offers HSDPA. Full guard.
int QueryHsdpaState(Device& device);
// "AT_OWANCALL?": the state of a WAN call, 0 when the card lists none.
// Full guard.
int QueryWanCallState(Device& device, int call);

}  // namespace GSM
