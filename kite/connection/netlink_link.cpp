// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/connection/netlink_link.h"

#include <arpa/inet.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netlink/addr.h>
#include <netlink/cache.h>
#include <netlink/errno.h>
#include <netlink/netlink.h>
#include <netlink/route/addr.h>
#include <netlink/route/link.h>
#include <netlink/route/route.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "kite/frame/platform_root.h"

namespace GSM {

namespace {

// Deleters that let unique_ptr release each libnl object: the socket is freed, and the link,
// address, route, abstract address and cache objects are put back. Each handle below is then
// released on every return path, the early failure returns included.
struct SocketFree {
    void operator()(nl_sock* s) const { nl_socket_free(s); }
};
struct LinkPut {
    void operator()(rtnl_link* l) const { rtnl_link_put(l); }
};
struct AddrPut {
    void operator()(rtnl_addr* a) const { rtnl_addr_put(a); }
};
struct RoutePut {
    void operator()(rtnl_route* r) const { rtnl_route_put(r); }
};
struct NlAddrPut {
    void operator()(nl_addr* a) const { nl_addr_put(a); }
};
struct CacheFree {
    void operator()(nl_cache* c) const { nl_cache_free(c); }
};

using Socket = std::unique_ptr<nl_sock, SocketFree>;
using Link = std::unique_ptr<rtnl_link, LinkPut>;

// Writes "step: libnl message" into *why when the caller asked for a reason and returns false, so
// a failing step can end as `return r >= 0 || Fail(...)`.
bool Fail(std::string* why, const char* step, int error) {
    if (why != nullptr) *why = std::string(step) + ": " + nl_geterror(error);
    return false;
}

// Opens a route-family netlink socket, or returns null with the reason when allocation or
// connecting fails; SocketFree closes it when the returned handle goes.
Socket Open(std::string* why) {
    Socket socket(nl_socket_alloc());
    if (!socket) {
        Fail(why, "netlink socket", NLE_NOMEM);
        return nullptr;
    }
    const int r = nl_connect(socket.get(), NETLINK_ROUTE);
    if (r < 0) {
        Fail(why, "netlink socket", r);
        return nullptr;
    }
    return socket;
}

// The kernel's vyn0, read over the socket: the link, or null with *absent
// set when there is none, or null with the reason.
Link KernelVyn0(nl_sock* socket, bool* absent, std::string* why) {
    rtnl_link* raw = nullptr;
    // Looks vyn0 up by name, since index 0 asks for the name. *why is filled even when the
    // interface is only absent: ReadLinkOwnership and NetlinkLinkDown treat absence as success,
    // while NetlinkLinkUp and MarkLinkOwner see the null link and return false with that reason.
    const int r = rtnl_link_get_kernel(socket, 0, kKtInterfaceName, &raw);
    *absent = r == -NLE_NODEV || r == -NLE_OBJ_NOTFOUND;
    if (r < 0) {
        Fail(why, kKtInterfaceName, r);
        return Link();
    }
    return Link(raw);
}

// OwnerMark(1000) joins this prefix and the number into "wayfarerlink uid 1000".
constexpr char kOwnerMarkPrefix[] = "wayfarerlink uid ";

// The change object holds only the differences to apply: IFF_UP set or cleared and, when `mark` is
// given, the alias. Null leaves the alias as it is; the "" that NetlinkLinkDown passes empties it.
bool SetUp(nl_sock* socket, rtnl_link* link, bool up, std::string* why,
           const char* mark = nullptr) {
    Link change(rtnl_link_alloc());
    if (mark != nullptr) rtnl_link_set_ifalias(change.get(), mark);
    if (up) {
        rtnl_link_set_flags(change.get(), IFF_UP);
    } else {
        rtnl_link_unset_flags(change.get(), IFF_UP);
    }
    const int r = rtnl_link_change(socket, link, change.get(), 0);
    return r >= 0 || Fail(why, up ? "interface up" : "interface down", r);
}

// Text that inet_pton rejects fails as NLE_INVAL before the kernel is asked. The address goes on
// as a /32, and NLM_F_REPLACE lets an address already on vyn0 be updated instead of failing as
// existing.
bool AddAddress(nl_sock* socket, int index, const char* dotted, std::string* why) {
    in_addr raw{};
    if (inet_pton(AF_INET, dotted, &raw) != 1) return Fail(why, "address", NLE_INVAL);
    std::unique_ptr<nl_addr, NlAddrPut> local(nl_addr_build(AF_INET, &raw, sizeof raw));
    nl_addr_set_prefixlen(local.get(), 32);
    std::unique_ptr<rtnl_addr, AddrPut> address(rtnl_addr_alloc());
    rtnl_addr_set_ifindex(address.get(), index);
    rtnl_addr_set_family(address.get(), AF_INET);
    rtnl_addr_set_local(address.get(), local.get());
    rtnl_addr_set_prefixlen(address.get(), 32);
    const int r = rtnl_addr_add(socket, address.get(), NLM_F_REPLACE);
    return r >= 0 || Fail(why, "address", r);
}

// "default dev vyn0": no gateway, the link's own scope, as route adds it.
bool AddDefaultRoute(nl_sock* socket, int index, std::string* why) {
    const unsigned char any[4] = {0, 0, 0, 0};
    std::unique_ptr<nl_addr, NlAddrPut> destination(nl_addr_build(AF_INET, any, sizeof any));
    nl_addr_set_prefixlen(destination.get(), 0);
    std::unique_ptr<rtnl_route, RoutePut> route(rtnl_route_alloc());
    rtnl_route_set_family(route.get(), AF_INET);
    rtnl_route_set_dst(route.get(), destination.get());
    rtnl_route_set_table(route.get(), RT_TABLE_MAIN);
    rtnl_route_set_scope(route.get(), RT_SCOPE_LINK);
    rtnl_route_set_protocol(route.get(), RTPROT_BOOT);
    rtnl_route_set_type(route.get(), RTN_UNICAST);
    rtnl_nexthop* hop = rtnl_route_nh_alloc();
    rtnl_route_nh_set_ifindex(hop, index);
    rtnl_route_add_nexthop(route.get(), hop);  // the route owns it now
    // With NLM_F_EXCL the kernel refuses the add when it already holds a matching default route,
    // and NetlinkLinkUp then fails with that reason.
    const int r = rtnl_route_add(socket, route.get(), NLM_F_EXCL);
    return r >= 0 || Fail(why, "default route", r);
}

// Dumps every address on the host into a cache and reports whether any IPv4 address carries this
// interface index.
bool HasIpv4Address(nl_sock* socket, int index, bool* has, std::string* why) {
    nl_cache* raw = nullptr;
    const int r = rtnl_addr_alloc_cache(socket, &raw);
    if (r < 0) return Fail(why, "address list", r);
    std::unique_ptr<nl_cache, CacheFree> cache(raw);
    *has = false;
    for (nl_object* o = nl_cache_get_first(raw); o != nullptr; o = nl_cache_get_next(o)) {
        rtnl_addr* address = reinterpret_cast<rtnl_addr*>(o);
        if (rtnl_addr_get_ifindex(address) == index && rtnl_addr_get_family(address) == AF_INET)
            *has = true;
    }
    return true;
}

// vyn0's IPv4 addresses are collected from the cache, which stays alive until the function
// returns, and then deleted one by one. An address already gone (NLE_NOADDR, NLE_OBJ_NOTFOUND)
// counts as removed; any other error stops at that address.
bool RemoveAddresses(nl_sock* socket, int index, std::string* why) {
    nl_cache* raw = nullptr;
    int r = rtnl_addr_alloc_cache(socket, &raw);
    if (r < 0) return Fail(why, "address list", r);
    std::unique_ptr<nl_cache, CacheFree> cache(raw);
    std::vector<rtnl_addr*> mine;
    for (nl_object* o = nl_cache_get_first(raw); o != nullptr; o = nl_cache_get_next(o)) {
        rtnl_addr* address = reinterpret_cast<rtnl_addr*>(o);
        if (rtnl_addr_get_ifindex(address) == index && rtnl_addr_get_family(address) == AF_INET)
            mine.push_back(address);
    }
    for (rtnl_addr* address : mine) {
        r = rtnl_addr_delete(socket, address, 0);
        if (r < 0 && r != -NLE_NOADDR && r != -NLE_OBJ_NOTFOUND) return Fail(why, "address", r);
    }
    return true;
}

}  // namespace

std::string OwnerMark(uid_t uid) {
    return kOwnerMarkPrefix + std::to_string(uid);
}

// Accepts only the prefix followed by 1 to 10 decimal digits worth at most 0xFFFFFFFE.
// "wayfarerlink uid 1000" gives 1000; "wayfarerlink uid ", "wayfarerlink uid 1x" and "wayfarerlink
// uid 4294967295" are rejected. The 10-digit limit keeps the strtoul input within range before the
// value check.
bool ParseOwnerMark(const std::string& alias, uid_t* uid) {
    const std::size_t prefix = std::strlen(kOwnerMarkPrefix);
    if (alias.compare(0, prefix, kOwnerMarkPrefix) != 0) return false;
    const std::string digits = alias.substr(prefix);
    if (digits.empty() || digits.size() > 10 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long value = std::strtoul(digits.c_str(), nullptr, 10);
    if (value > 0xFFFFFFFEul) return false;
    *uid = static_cast<uid_t>(value);
    return true;
}

// The result is reset first, so an absent interface yields all fields false and true. A present
// link that cannot be read returns false.
bool ReadLinkOwnership(LinkOwnership* ownership, std::string* why) {
    *ownership = LinkOwnership{};
    Socket socket = Open(why);
    if (!socket) return false;
    bool absent = false;
    Link link = KernelVyn0(socket.get(), &absent, why);
    if (absent) return true;
    if (!link) return false;
    ownership->present = true;
    const char* alias = rtnl_link_get_ifalias(link.get());
    ownership->marked = alias != nullptr && ParseOwnerMark(alias, &ownership->uid);
    return HasIpv4Address(socket.get(), rtnl_link_get_ifindex(link.get()), &ownership->configured,
                          why);
}

// Address, then up with the owner's mark, then the default route. && stops at the first failure,
// and the steps already done stay on vyn0.
bool NetlinkLinkUp(const char* dottedAddress, uid_t owner, std::string* why) {
    Socket socket = Open(why);
    if (!socket) return false;
    bool absent = false;
    Link link = KernelVyn0(socket.get(), &absent, why);
    if (!link) return false;
    const int index = rtnl_link_get_ifindex(link.get());
    return AddAddress(socket.get(), index, dottedAddress, why) &&
           SetUp(socket.get(), link.get(), true, why, OwnerMark(owner).c_str()) &&
           AddDefaultRoute(socket.get(), index, why);
}

// Only the alias changes; flags, addresses and routes stay as the programs left them.
bool MarkLinkOwner(uid_t owner, std::string* why) {
    Socket socket = Open(why);
    if (!socket) return false;
    bool absent = false;
    Link link = KernelVyn0(socket.get(), &absent, why);
    if (!link) return false;
    Link change(rtnl_link_alloc());
    rtnl_link_set_ifalias(change.get(), OwnerMark(owner).c_str());
    const int changed = rtnl_link_change(socket.get(), link.get(), change.get(), 0);
    return changed >= 0 || Fail(why, "mark", changed);
}

// Addresses are removed before the link goes down, and SetUp's "" empties the mark. An absent
// interface returns true.
bool NetlinkLinkDown(std::string* why) {
    Socket socket = Open(why);
    if (!socket) return false;
    bool absent = false;
    Link link = KernelVyn0(socket.get(), &absent, why);
    if (absent) return true;
    if (!link) return false;
    return RemoveAddresses(socket.get(), rtnl_link_get_ifindex(link.get()), why) &&
           SetUp(socket.get(), link.get(), false, why, "");
}

}  // namespace GSM
