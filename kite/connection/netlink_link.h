// SPDX-License-Identifier: LGPL-2.1-or-later
// vyn0 configured in-process over rtnetlink (libnl-route-3): the same host
// state as "ifconfig vyn0 <ip> netmask 255.255.255.255 up" followed by
// "route add default dev vyn0", and as "ifconfig vyn0 0.0.0.0 down".
// Needs CAP_NET_ADMIN.
//
// The user who configured the link is written on the link itself, as its
// alias ("wayfarerlink uid <n>"): only a holder of CAP_NET_ADMIN can change
// it, it cannot outlive the interface, and it needs no writable directory.
#pragma once

#include <sys/types.h>

#include <string>

namespace GSM {

// What the kernel says of vyn0 now.
struct LinkOwnership {
    bool present = false;     // the interface exists
    bool configured = false;  // it holds an IPv4 address
    bool marked = false;      // its alias names a user
    uid_t uid = 0;            // that user, when marked
};

// The alias that names a user, and the user an alias names (false for any
// other text).
std::string OwnerMark(uid_t uid);
bool ParseOwnerMark(const std::string& alias, uid_t* uid);

// Each returns false with the reason for the caller's log line.
bool ReadLinkOwnership(LinkOwnership* ownership, std::string* why);
// Address /32, up, default route; the link is marked as `owner`'s.
bool NetlinkLinkUp(const char* dottedAddress, uid_t owner, std::string* why);
// Marks the link as `owner`'s alone (after programs configured it).
bool MarkLinkOwner(uid_t owner, std::string* why);
// Removes the interface's IPv4 addresses and takes it down (its routes go
// with it), and its mark with them. An interface that is gone counts as
// down.
bool NetlinkLinkDown(std::string* why);

}  // namespace GSM
