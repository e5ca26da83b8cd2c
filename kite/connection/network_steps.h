// SPDX-License-Identifier: LGPL-2.1-or-later
// The host-side steps of a connection for vyn0 (address and route, name
// servers in systemd-resolved), done the way this process can:
//  - Programs: ifconfig and route, when both exist and the process is root;
//  - Netlink:  in-process over rtnetlink, when root without the programs;
//  - Helper:   the one-capability helper program (wayfarerlink-netcfg,
//              holding only CAP_NET_ADMIN), when not root. The window and
//              kitectl never hold a capability themselves.
// Each step logs which way it took; a failed step logs why and raises
// KtErrorSystemCommandFailed. `cardPort` is the descriptor of the card's
// command port, open and locked by this process (-1 when there is none):
// the helper acts only for a caller that proves it holds the card.
#pragma once

#include <string>

namespace GSM {

enum class NetworkPath {
    Programs,
    Netlink,
    Helper,
};

NetworkPath ChooseNetworkPath();
const char* NetworkPathText(NetworkPath path);

// The helper program: KITE_NETCFG (read with secure_getenv), else the one
// installed beside the running program (its folder, then the path from the
// programs' folder to the helper's), else the configured install path.
std::string NetcfgHelperPath();
// Where a program at `program` finds the helper `fromBindir` away from its
// own folder; "" when either gives no place.
std::string HelperBesideProgram(const std::string& program, const std::string& fromBindir);

// Whether the helper can do its work for this user (it exists, the user
// may run it, it holds its capability), asked before a connection dials so
// that nothing is half-configured. Otherwise logs the sentence that says
// what to do and raises KtErrorHelperMissing, KtErrorHelperNotPermitted or
// KtErrorHelperNoCapability.
void CheckNetworkHelper();

// Address /32, interface up, default route through it. *touched becomes
// true once the interface may hold part of it (to be undone on failure).
void BringInterfaceUp(NetworkPath path, const char* dottedAddress, int cardPort, bool* touched);
// Address gone, interface down. An interface that went away with the card
// counts as down.
void TakeInterfaceDown(NetworkPath path, int cardPort);

// The link's name servers in systemd-resolved (Programs counts as Netlink:
// both run in-process as root). false, after one log line saying why,
// when resolved did not take them: the caller falls back to the files.
bool GiveServersToResolved(NetworkPath path, const char* dns1, const char* dns2, int cardPort);
// Takes them back; failures are logged only.
void RevertResolvedLink(NetworkPath path, int cardPort);

}  // namespace GSM
