// SPDX-License-Identifier: GPL-2.0-or-later
// The data connection's network interface as the kernel sees it: whether it
// is up, its IPv4 address and the bytes it received and sent. The address
// comes from getifaddrs, the counters from a netlink RTM_GETLINK request for
// the interface's 64-bit statistics (IFLA_STATS64), so nothing is read from
// a file path and the counters do not wrap at 4 GiB.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct InterfaceCounters {
    bool present = false;  // the kernel knows the interface
    bool up = false;
    std::string address;  // dotted IPv4, empty when none
    bool haveStatistics = false;
    std::uint64_t receivedBytes = 0;
    std::uint64_t sentBytes = 0;
};

InterfaceCounters ReadInterface(const char* name);

// The name servers the host uses now: the "nameserver" lines of
// /etc/resolv.conf (under KITE_ROOT), in order.
std::vector<std::string> NameServersInUse();
// The same from a file's text.
std::vector<std::string> NameServersIn(const std::string& resolvConf);
