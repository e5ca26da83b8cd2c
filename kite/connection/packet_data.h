// SPDX-License-Identifier: LGPL-2.1-or-later
// The packet data operations: the PDP context (the APN), its authentication,
// the WAN call that carries the data, and the addresses the network assigned.
//
// Each takes the interface lock (recursive) for its exchange, so it may be
// called from a public function that holds it already or from the
// Communicator thread. Each raises its failure as a result code.
#pragma once

#include "kite/connection/packet_data_answers.h"

namespace GSM {

class Device;

// Contexts the application may name: 0 to 10.
constexpr unsigned kLargestPdpContext = 10;
// The library's own context and WAN call.
constexpr int kDataContext = 1;

// "AT+CGDCONT=<context>,\"IP\",\"<apn>\"". Full guard; a null APN, a context
// above 10 or an APN that IsFieldTextSafe refuses (it would end its quotes,
// or is not printable ASCII) is KtErrorInvalidArgument.
void SetPdpContext(Device& device, int context, const char* apn);

// "AT+CGDCONT?": the APN of one context into buffer (cleared first, cut to
// length - 1). A context the card does not list leaves it empty. Full guard.
void GetPdpContext(Device& device, int context, char* buffer, unsigned length);

// "AT$QCPDPP=1,<type>[,<password>[,<user>]]" for context 1: type 0 none,
// 1 user and password, 2 password only. Sent without a log line of its own;
// the log shows ",<password>" in place of the password. Full guard.
void SetAuthentication(Device& device, int type, const char* user, const char* password);

// "AT_OWANCALL=<call>,<start>,<reports>": start 1 or stop 0 a WAN call.
// Only the basic guard, so it works while the card is still being set up.
void WanCallCommand(Device& device, int call, int start, int reports);
// The same command without any guard, for the device's own shutdown, when
// the guard already refuses everything else.
void SendWanCallCommand(Device& device, int call, int start, int reports);

// "AT_OWANDATA?": the addresses of a WAN call. Fields the card does not list
// for the call keep what the caller put in. Full guard.
void QueryWanData(Device& device, int call, WanData& data);

}  // namespace GSM
