// SPDX-License-Identifier: LGPL-2.1-or-later
// What a run that died while connected leaves on vyn0: its address and the
// default route through it. Such a leftover makes the next connect fail
// ("route add" finds the route there already), so it is cleared when the
// library starts, when the card is found and before every connect.
//
// Only what this product sets is touched: the address of vyn0 and a default
// route whose interface is vyn0. Every other route stays.
#pragma once

#include <string>

namespace GSM {

// Whether a routing table in the kernel's text form (/proc/net/route: a
// heading, then one line per route of interface, destination, gateway,
// flags, reference count, use, metric, mask, ...; addresses in hexadecimal)
// has a default route (destination and mask 0) through the interface.
bool HasDefaultRouteThrough(const std::string& routeTable, const char* interface);

// Removes a leftover default route through vyn0 ("route del default dev
// vyn0") and a leftover address ("ifconfig vyn0 0.0.0.0 down"). A failure
// is logged only: the connect that follows reports its own. `cardPort` as
// for the network steps.
void ClearLeftoverLink(int cardPort);

}  // namespace GSM
