// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/connection/leftover_link.h"

#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "kite/connection/host_program.h"
#include "kite/connection/network_steps.h"
#include "kite/frame/log.h"
#include "kite/frame/platform_root.h"
#include "kite/frame/result.h"

namespace GSM {

namespace {

// The kernel's routing table of this network namespace; like the
// interface's name, it is the kernel's and never prefixed.
constexpr const char* kRouteTable = "/proc/net/route";

// When the table cannot be opened, nothing is copied and the text comes back empty, which
// HasDefaultRouteThrough reads as no route.
std::string ReadRouteTable() {
    std::ifstream in(kRouteTable);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether the interface exists and has an IPv4 address other than 0.0.0.0.
bool InterfaceHasAddress(const char* interface) {
    // The datagram socket only serves as a handle for the ioctl; if it cannot be made, the address
    // counts as absent and nothing is cleared for it.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ifreq request{};
    // Copying at most IFNAMSIZ - 1 bytes into the zeroed request keeps the name terminated even
    // when it is cut short.
    std::strncpy(request.ifr_name, interface, IFNAMSIZ - 1);
    // The ioctl fails both for an interface that does not exist and for one without an IPv4
    // address, so both count as no address.
    const bool has = ioctl(fd, SIOCGIFADDR, &request) == 0 &&
                     reinterpret_cast<sockaddr_in*>(&request.ifr_addr)->sin_addr.s_addr != 0;
    close(fd);
    return has;
}

// Catching the raised result here lets a failed "route del" still be followed by the ifconfig
// step.
void RunCleanupStep(const std::vector<std::string>& argv, const char* what) {
    const KtResult rc = [&] {
        try {
            KtRunHostStep(argv, what);
            return KtSuccess;
        } catch (KtResult code) {
            return code;
        }
    }();
    if (rc < 0) {
        KtLog(KtLogWarning, "Kt: Could not clear what an earlier run left on vyn0 (0x%x)",
              static_cast<unsigned>(rc));
    }
}

}  // namespace

// The match is on exact text: a line such as "vyn0 00000000 0100A8C0 0003 0 0 0 00000000" matches,
// while "eth0 00000000 ..." or a vyn0 line whose mask is not all zeros does not.
bool HasDefaultRouteThrough(const std::string& routeTable, const char* interface) {
    std::istringstream lines(routeTable);
    std::string line;
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name, destination, gateway, flags, references, use, metric, mask;
        // A line with fewer than eight fields is skipped, not treated as a match.
        if (!(fields >> name >> destination >> gateway >> flags >> references >> use >> metric >>
              mask)) {
            continue;
        }
        if (name == interface && destination == "00000000" && mask == "00000000") return true;
    }
    return false;
}

void ClearLeftoverLink(int cardPort) {
    // Both checks are made before any step runs, so each step acts on what was there at the start.
    const bool route = HasDefaultRouteThrough(ReadRouteTable(), kKtInterfaceName);
    const bool address = InterfaceHasAddress(kKtInterfaceName);
    const NetworkPath path = ChooseNetworkPath();
    if (path != NetworkPath::Programs) {
        // Without the programs, taking the interface down clears both: the
        // kernel drops the routes through a link that goes down.
        if (!route && !address) return;
        KtLog(KtLogInfo, "Kt: Removing the vyn0 address and route left behind by an earlier run");
        try {
            TakeInterfaceDown(path, cardPort);
        } catch (KtResult code) {
            KtLog(KtLogWarning, "Kt: Could not clear what an earlier run left on vyn0 (0x%x)",
                  static_cast<unsigned>(code));
        }
        return;
    }
    // The route goes first: taking the interface down first would make the kernel drop the route,
    // and "route del" would then fail on a route that is no longer there.
    if (route) {
        KtLog(KtLogInfo,
              "Kt: Removing the default route through vyn0 left behind by an earlier run");
        RunCleanupStep({KtRootedPath(SystemPath::Route), "del", "default", "dev", kKtInterfaceName},
                       "Kt: 'route del'");
    }
    if (address) {
        KtLog(KtLogInfo, "Kt: Removing the vyn0 address left behind by an earlier run");
        RunCleanupStep({KtRootedPath(SystemPath::Ifconfig), kKtInterfaceName, "0.0.0.0", "down"},
                       "Kt: 'ifconfig'");
    }
}

}  // namespace GSM
