// SPDX-License-Identifier: LGPL-2.1-or-later
// vyn0 configured in-process over rtnetlink (libnl-route-3): the same host
// state as "ifconfig vyn0 <ip> netmask 255.255.255.255 up" followed by
// "route add default dev vyn0", and as "ifconfig vyn0 0.0.0.0 down".
// Needs CAP_NET_ADMIN.
#pragma once

#include <string>

namespace GSM {

// Each returns false with the reason for the caller's log line.
bool NetlinkLinkUp(const char* dottedAddress, std::string* why);
// Removes the interface's IPv4 addresses and takes it down (its routes go
// with it). An interface that is gone counts as down.
bool NetlinkLinkDown(std::string* why);

}  // namespace GSM
