// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/connection/resolved_link.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <systemd/sd-bus.h>

#include "kite/frame/platform_root.h"
#include "kite/frame/system_bus.h"

namespace GSM {

namespace {

// Bus name, object path and interface of resolved's manager, the target of every call here.
constexpr const char* kService = "org.freedesktop.resolve1";
constexpr const char* kPath = "/org/freedesktop/resolve1";
constexpr const char* kManager = "org.freedesktop.resolve1.Manager";

// The interface's index, or 0 with the reason.
int LinkIndex(std::string* why) {
    const int index = static_cast<int>(if_nametoindex(kKtInterfaceName));
    if (index == 0 && why != nullptr) *why = std::string(kKtInterfaceName) + " does not exist";
    return index;
}

// Appends one (iay) entry: the family and the four address bytes that inet_pton wrote. Text that
// is not an IPv4 dotted address gives -EINVAL.
int AppendServer(sd_bus_message* m, const char* dotted) {
    in_addr address{};
    if (inet_pton(AF_INET, dotted, &address) != 1) return -EINVAL;
    // Each step runs only while the previous one succeeded, so the first negative code is the one
    // returned.
    int r = sd_bus_message_open_container(m, 'r', "iay");
    if (r >= 0) r = sd_bus_message_append(m, "i", AF_INET);
    if (r >= 0) r = sd_bus_message_append_array(m, 'y', &address, sizeof address);
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

// Every link method takes the interface index first, and append adds its own arguments after it; a
// null append sends the index alone, as RevertLink does.
bool LinkCall(const char* method, const std::function<int(sd_bus_message*)>& append,
              std::string* why) {
    const int index = LinkIndex(why);
    if (index == 0) return false;
    KtSystemBus bus;
    if (!bus.Connect(why)) return false;
    return bus.Call(
        kService, kPath, kManager, method,
        [&](sd_bus_message* m) {
            int r = sd_bus_message_append(m, "i", index);
            if (r >= 0 && append) r = append(m);
            return r;
        },
        nullptr, why);
}

}  // namespace

bool ResolvedIsRunning() {
    KtSystemBus bus;
    // A bus that will not connect counts as resolved not running.
    if (!bus.Connect(nullptr)) return false;
    return !bus.OwnerOf(kService).empty();
}

bool ResolvedSetLink(const char* dns1, const char* dns2, std::string* why) {
    // Three calls run in order, each only after the one before took; a later failure does not undo
    // the earlier ones.
    const bool servers = LinkCall(
        "SetLinkDNS",
        [&](sd_bus_message* m) {
            int r = sd_bus_message_open_container(m, 'a', "(iay)");
            // Both servers go into one array, dns1 first.
            if (r >= 0) r = AppendServer(m, dns1);
            if (r >= 0) r = AppendServer(m, dns2);
            if (r >= 0) r = sd_bus_message_close_container(m);
            return r;
        },
        why);
    if (!servers) return false;
    // "~." : a routing-only domain covering every name.
    const bool domains = LinkCall(
        "SetLinkDomains",
        [](sd_bus_message* m) { return sd_bus_message_append(m, "a(sb)", 1, ".", 1); }, why);
    return domains && LinkCall(
                          "SetLinkDefaultRoute",
                          [](sd_bus_message* m) { return sd_bus_message_append(m, "b", 1); }, why);
}

bool ResolvedRevertLink(std::string* why) {
    return LinkCall("RevertLink", nullptr, why);
}

}  // namespace GSM
