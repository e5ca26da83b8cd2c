// SPDX-License-Identifier: GPL-2.0-or-later
// wayfarerlink-netcfg: the network steps of a connection for vyn0, for a
// program that runs without privileges. Installed with the one capability
// CAP_NET_ADMIN and nothing else; no toolkit, no settings, no environment:
//
//   wayfarerlink-netcfg up vyn0 <a.b.c.d>          address /32, up, default route
//   wayfarerlink-netcfg down vyn0                  addresses gone, down
//   wayfarerlink-netcfg dns vyn0 <a.b.c.d> <a.b.c.d>   servers in systemd-resolved
//   wayfarerlink-netcfg revert-dns vyn0            resolved forgets them
//   wayfarerlink-netcfg check vyn0                 status 0 when it holds
//                                                  CAP_NET_ADMIN, 3 when not
//
// Any other interface, address form or argument count is refused with
// status 2 before anything is done; a step that fails exits 1 with one
// line on standard error.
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

namespace {

constexpr int kBadArguments = 2;

// Four decimal numbers 0..255 with dots, nothing else (no hexadecimal, no
// short forms, no spaces).
bool IsDottedIpv4(const char* text) {
    in_addr address{};
    if (std::strlen(text) > 15 || std::strspn(text, "0123456789.") != std::strlen(text))
        return false;
    return inet_pton(AF_INET, text, &address) == 1;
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

int Done(bool ok, const char* step, const std::string& why) {
    if (ok) return 0;
    fprintf(stderr, "wayfarerlink-netcfg: %s: %s\n", step, why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Nothing the caller's environment names is used: no root prefix, no
    // bus address, no locale, no modules.
    clearenv();
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);

    if (argc < 3 || std::strcmp(argv[2], kKtInterfaceName) != 0) return Usage();
    const std::string command = argv[1];
    const int extra = argc - 3;
    std::string why;
    if (command == "up" && extra == 1 && IsDottedIpv4(argv[3])) {
        return Done(GSM::NetlinkLinkUp(argv[3], &why), "up", why);
    }
    if (command == "down" && extra == 0) {
        return Done(GSM::NetlinkLinkDown(&why), "down", why);
    }
    if (command == "dns" && extra == 2 && IsDottedIpv4(argv[3]) && IsDottedIpv4(argv[4])) {
        return Done(GSM::ResolvedSetLink(argv[3], argv[4], &why), "dns", why);
    }
    if (command == "check" && extra == 0) {
        if (HoldsNetAdmin()) return 0;
        fputs("wayfarerlink-netcfg: runs without CAP_NET_ADMIN\n", stderr);
        return GSM::kHelperStatusNoCapability;
    }
    if (command == "revert-dns" && extra == 0) {
        return Done(GSM::ResolvedRevertLink(&why), "revert-dns", why);
    }
    return Usage();
}
