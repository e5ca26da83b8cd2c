// SPDX-License-Identifier: GPL-2.0-or-later
#include "profile/interface_counters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "kite/frame/platform_root.h"

namespace {

// The first IPv4 address of the named interface is taken; entries without an address and other
// families are skipped. If getifaddrs fails, the address stays empty.
void ReadAddress(const char* name, InterfaceCounters* result) {
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return;
    for (const struct ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || std::strcmp(entry->ifa_name, name) != 0) continue;
        if (entry->ifa_addr->sa_family != AF_INET) continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const struct sockaddr_in*>(entry->ifa_addr);
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr) {
            result->address = text;
            break;
        }
    }
    freeifaddrs(list);
}

// RTM_GETLINK for one interface; the answer's IFLA_STATS64 attribute holds
// the counters.
void ReadLink(unsigned index, InterfaceCounters* result) {
    // Each call opens its own netlink socket and closes it, so no state is shared between reads.
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) return;
    struct {
        struct nlmsghdr header;
        struct ifinfomsg info;
    } request = {};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETLINK;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.header.nlmsg_seq = 1;
    request.info.ifi_family = AF_UNSPEC;
    request.info.ifi_index = static_cast<int>(index);
    // The receive timeout bounds the wait for the kernel's answer to two seconds; if it expires,
    // recv fails and the counters stay unset.
    struct timeval budget = {2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &budget, sizeof budget);
    if (send(fd, &request, sizeof request, 0) < 0) {
        close(fd);
        return;
    }
    // The buffer is aligned for nlmsghdr so the headers can be walked in place.
    alignas(struct nlmsghdr) char answer[16384];
    const ssize_t length = recv(fd, answer, sizeof answer, 0);
    close(fd);
    if (length <= 0) return;
    unsigned int remaining = static_cast<unsigned int>(length);
    for (auto* header = reinterpret_cast<struct nlmsghdr*>(answer); NLMSG_OK(header, remaining);
         header = NLMSG_NEXT(header, remaining)) {
        if (header->nlmsg_type != RTM_NEWLINK) continue;
        const auto* info = static_cast<const struct ifinfomsg*>(NLMSG_DATA(header));
        // The up flag comes from any RTM_NEWLINK answer, even one that carries no statistics.
        result->up = (info->ifi_flags & IFF_UP) != 0;
        int attributesLength = static_cast<int>(IFLA_PAYLOAD(header));
        for (const struct rtattr* attribute = IFLA_RTA(info); RTA_OK(attribute, attributesLength);
             attribute = RTA_NEXT(attribute, attributesLength)) {
            // The payload must hold a whole rtnl_link_stats64 before it is copied, and the copy
            // does not rely on the attribute's alignment.
            if (attribute->rta_type != IFLA_STATS64 ||
                RTA_PAYLOAD(attribute) < sizeof(struct rtnl_link_stats64)) {
                continue;
            }
            struct rtnl_link_stats64 statistics;
            std::memcpy(&statistics, RTA_DATA(attribute), sizeof statistics);
            result->receivedBytes = statistics.rx_bytes;
            result->sentBytes = statistics.tx_bytes;
            result->haveStatistics = true;
        }
    }
}

}  // namespace

InterfaceCounters ReadInterface(const char* name) {
    InterfaceCounters result;
    const unsigned index = if_nametoindex(name);
    // if_nametoindex gives 0 for an unknown name; the result then says "not present" and nothing
    // else is read.
    if (index == 0) return result;
    result.present = true;
    ReadLink(index, &result);
    ReadAddress(name, &result);
    return result;
}

std::vector<std::string> NameServersIn(const std::string& resolvConf) {
    std::vector<std::string> servers;
    std::istringstream lines(resolvConf);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string keyword, address;
        if (words >> keyword >> address && keyword == "nameserver") servers.push_back(address);
    }
    return servers;
}

std::vector<std::string> NameServersInUse() {
    // A file that cannot be opened gives an empty text, and so no servers.
    std::ifstream file(KtRootedPath(SystemPath::ResolvConf));
    std::ostringstream text;
    text << file.rdbuf();
    return NameServersIn(text.str());
}
