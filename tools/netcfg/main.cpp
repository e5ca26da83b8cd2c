// SPDX-License-Identifier: GPL-2.0-or-later
// wayfarerlink-netcfg: the network steps of a connection for vyn0, for a
// program that runs without privileges. Installed with the one capability
// CAP_NET_ADMIN and nothing else, mode 0750 for root and the group netdev;
// no toolkit, no settings, no environment but the card's root prefix:
//
//   wayfarerlink-netcfg up vyn0 <a.b.c.d>          address /32, up, default route
//   wayfarerlink-netcfg down vyn0                  addresses gone, down
//   wayfarerlink-netcfg dns vyn0 <a.b.c.d> <a.b.c.d>   servers in systemd-resolved
//   wayfarerlink-netcfg revert-dns vyn0            resolved forgets them
//   wayfarerlink-netcfg check vyn0                 status 0 when it holds
//                                                  CAP_NET_ADMIN, 3 when not
//
// Every step but check needs the card's command port, open and locked by
// the caller, as descriptor 3. down and revert-dns, and up over a link that
// is configured, are done only for the user who brought vyn0 up, or root.
//
// Any other interface, address form or argument count, and an address no
// host may have, is refused with status 2 before anything is done; a
// caller outside the group gets 126, a caller who does not hold the card
// or the link gets 4; a step that fails exits 1 with one line on standard
// error.
#include <arpa/inet.h>
#include <linux/capability.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "kite/connection/helper_faults.h"
#include "kite/connection/netlink_link.h"
#include "kite/connection/resolved_link.h"
#include "kite/frame/platform_root.h"
#include "tools/netcfg/caller_checks.h"
#include "tools/netcfg/clean_start.h"

namespace {

constexpr int kBadArguments = 2;
constexpr int kNotInGroup = 126;  // what the shell says of a program one may not run
constexpr int kRefused = 4;

// Four decimal numbers 0..255 with dots, nothing else (no hexadecimal, no
// short forms, no spaces).
bool ParseDottedIpv4(const char* text, in_addr* address) {
    if (std::strlen(text) > 15 || std::strspn(text, "0123456789.") != std::strlen(text))
        return false;
    return inet_pton(AF_INET, text, address) == 1;
}

bool IsDottedIpv4(const char* text) {
    in_addr address{};
    return ParseDottedIpv4(text, &address);
}

// Whether CAP_NET_ADMIN is in this process's effective set: a copy of the
// helper, or a file system that drops file capabilities, runs without it.
bool HoldsNetAdmin() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    return (data[CAP_NET_ADMIN / 32].effective & (1u << (CAP_NET_ADMIN % 32))) != 0;
}

int Usage() {
    fputs(
        "usage: wayfarerlink-netcfg up vyn0 ADDRESS | down vyn0 | dns vyn0 ADDRESS ADDRESS | "
        "revert-dns vyn0 | check vyn0\n",
        stderr);
    return kBadArguments;
}

int Say(int status, const char* step, const std::string& why) {
    fprintf(stderr, "wayfarerlink-netcfg: %s: %s\n", step, why.c_str());
    return status;
}

int Done(bool ok, const char* step, const std::string& why) {
    return ok ? 0 : Say(1, step, why);
}

// Whether this caller may change the link as it is now: root always; any
// other user a link that is theirs, or one that is nobody's (no address,
// no mark).
bool MayChangeLink(std::string* why) {
    if (getuid() == 0) return true;
    GSM::LinkOwnership link;
    if (!GSM::ReadLinkOwnership(&link, why)) return false;
    if (!link.present || (link.marked && link.uid == getuid())) return true;
    if (!link.configured && !link.marked) return true;
    *why = link.marked ? "vyn0 was brought up by user " + std::to_string(link.uid) +
                             "; only that user or root may change it"
                       : "vyn0 was configured by root; only root may change it";
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::string why;
    const std::string prefix = netcfg::TakeRootPrefix();
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);

    if (argc < 3 || std::strcmp(argv[2], kKtInterfaceName) != 0) return Usage();
    const std::string command = argv[1];
    const int extra = argc - 3;
    in_addr address{};
    const bool up = command == "up" && extra == 1 && ParseDottedIpv4(argv[3], &address);
    const bool known =
        up || (command == "down" && extra == 0) ||
        (command == "dns" && extra == 2 && IsDottedIpv4(argv[3]) && IsDottedIpv4(argv[4])) ||
        (command == "revert-dns" && extra == 0) || (command == "check" && extra == 0);
    if (!known) return Usage();
    if (up && !netcfg::IsUsableAddressClass(address)) {
        netcfg::IsUsableAddress(address, &why);
        return Say(kBadArguments, "up", why);
    }
    if (!netcfg::MayRunHelper(&why)) return Say(kNotInGroup, command.c_str(), why);

    if (command == "check") {
        if (HoldsNetAdmin()) return 0;
        fputs("wayfarerlink-netcfg: runs without CAP_NET_ADMIN\n", stderr);
        return GSM::kHelperStatusNoCapability;
    }
    std::string root;
    if (!netcfg::TrustedRoot(prefix, &root, &why) ||
        !netcfg::HoldsCard(netcfg::kCardPortDescriptor, root, &why))
        return Say(kRefused, command.c_str(), why);
    if (!MayChangeLink(&why)) return Say(kRefused, command.c_str(), why);

    if (up) {
        if (!netcfg::IsUsableAddress(address, &why)) return Say(kBadArguments, "up", why);
        return Done(GSM::NetlinkLinkUp(argv[3], getuid(), &why), "up", why);
    }
    if (command == "down") return Done(GSM::NetlinkLinkDown(&why), "down", why);
    if (command == "dns") return Done(GSM::ResolvedSetLink(argv[3], argv[4], &why), "dns", why);
    return Done(GSM::ResolvedRevertLink(&why), "revert-dns", why);
}
