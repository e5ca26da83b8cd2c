// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/connection/network_steps.h"

#include <limits.h>
#include <net/if.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "kite/connection/helper_faults.h"
#include "kite/connection/host_program.h"
#include "kite/connection/netlink_link.h"
#include "kite/connection/resolved_link.h"
#include "kite/frame/log.h"
#include "kite/frame/platform_root.h"
#include "kite/frame/result.h"

#ifndef KITE_NETCFG_PATH
#define KITE_NETCFG_PATH "/usr/local/libexec/wayfarerlink-netcfg"
#endif
#ifndef KITE_NETCFG_FROM_BINDIR
#define KITE_NETCFG_FROM_BINDIR "../libexec/wayfarerlink-netcfg"
#endif

namespace GSM {

namespace {

bool ProgramsPresent() {
    return access(KtRootedPath(SystemPath::Ifconfig).c_str(), X_OK) == 0 &&
           access(KtRootedPath(SystemPath::Route).c_str(), X_OK) == 0;
}

bool InterfacePresent() {
    return if_nametoindex(kKtInterfaceName) != 0;
}

[[noreturn]] void StepFailed(const char* what, const std::string& why) {
    KtLog(KtLogError, "Kt: %s failed: %s", what, why.c_str());
    KtThrow(KtErrorSystemCommandFailed);
}

// Runs the helper with the card's port as its proof; its status, 0 when it
// did the step. Its environment is the root prefix alone: it takes nothing
// else from a caller.
int RunHelper(std::initializer_list<std::string> arguments, int cardPort = -1) {
    std::vector<std::string> argv{NetcfgHelperPath()};
    argv.insert(argv.end(), arguments);
    std::vector<std::string> environment;
    const std::string prefix = KtRootPrefix();
    if (!prefix.empty()) environment.push_back("KITE_ROOT=" + prefix);
    return KtRunProgramPassing(argv, cardPort, environment);
}

// A helper that cannot run for this user says so in its one sentence.
void RaiseHelperFault(int status) {
    const KtResult fault = HelperFaultOf(status);
    if (fault == KtSuccess) return;
    KtLog(KtLogError, "Kt: %s", HelperFaultSentence(fault).c_str());
    KtThrow(fault);
}

void HelperStep(const char* what, std::initializer_list<std::string> arguments, int cardPort) {
    const int status = RunHelper(arguments, cardPort);
    if (status == 0) return;
    RaiseHelperFault(status);
    StepFailed(what, "helper status " + std::to_string(status));
}

}  // namespace

NetworkPath ChooseNetworkPath() {
    if (geteuid() != 0) return NetworkPath::Helper;
    return ProgramsPresent() ? NetworkPath::Programs : NetworkPath::Netlink;
}

const char* NetworkPathText(NetworkPath path) {
    switch (path) {
        case NetworkPath::Programs:
            return "ifconfig and route";
        case NetworkPath::Netlink:
            return "netlink";
        case NetworkPath::Helper:
            return "the network helper";
    }
    return "netlink";
}

std::string HelperBesideProgram(const std::string& program, const std::string& fromBindir) {
    const std::string::size_type slash = program.rfind('/');
    if (slash == std::string::npos || fromBindir.empty()) return "";
    return program.substr(0, slash + 1) + fromBindir;
}

std::string NetcfgHelperPath() {
    const char* path = secure_getenv("KITE_NETCFG");
    if (path != nullptr && *path != '\0') return path;
    // The helper installed with the running program first: a tree installed
    // under another prefix, or moved, uses its own helper and not one that
    // an older install left at the configured place.
    char program[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length > 0) {
        program[length] = '\0';
        const std::string beside = HelperBesideProgram(program, KITE_NETCFG_FROM_BINDIR);
        struct stat status;
        if (!beside.empty() && stat(beside.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
            return beside;
        }
    }
    return KITE_NETCFG_PATH;
}

void CheckNetworkHelper() {
    const int status = RunHelper({"check", kKtInterfaceName});
    RaiseHelperFault(status);
    if (status != 0) KtLog(KtLogWarning, "Kt: Network helper check: status %d", status);
}

void BringInterfaceUp(NetworkPath path, const char* dottedAddress, int cardPort, bool* touched) {
    KtLog(KtLogInfo, "Kt: Setting up vyn0 interface");
    KtLog(KtLogInfo, "Kt: Network steps through %s", NetworkPathText(path));
    std::string why;
    switch (path) {
        case NetworkPath::Programs:
            KtRunHostStep({KtRootedPath(SystemPath::Ifconfig), kKtInterfaceName, dottedAddress,
                           "netmask", "255.255.255.255", "up"},
                          "Kt: NdisConnection::RegisterConnection(): 'ifconfig'");
            *touched = true;
            KtLog(KtLogInfo, "Kt: Adding default route");
            KtRunHostStep(
                {KtRootedPath(SystemPath::Route), "add", "default", "dev", kKtInterfaceName},
                "Kt: NdisConnection::RegisterConnection(): 'route'");
            // The programs leave the mark of whoever had the link before;
            // the link is root's now. (Without the kernel's interface, as
            // under a test's stand-in programs, there is nothing to mark.)
            if (!MarkLinkOwner(geteuid(), &why) && InterfacePresent())
                KtLog(KtLogWarning, "Kt: Could not mark vyn0 as this user's: %s", why.c_str());
            return;
        case NetworkPath::Netlink:
            *touched = true;
            if (!NetlinkLinkUp(dottedAddress, geteuid(), &why)) StepFailed("Setting up vyn0", why);
            return;
        case NetworkPath::Helper:
            *touched = true;
            HelperStep("Setting up vyn0", {"up", kKtInterfaceName, dottedAddress}, cardPort);
            return;
    }
}

void TakeInterfaceDown(NetworkPath path, int cardPort) {
    KtLog(KtLogInfo, "Kt: Bringing down vyn0 interface");
    KtLog(KtLogInfo, "Kt: Network steps through %s", NetworkPathText(path));
    std::string why;
    int status = 0;
    switch (path) {
        case NetworkPath::Programs:
            // The address goes too, so no trace of the link stays on the
            // interface; the default route goes with the interface's link.
            status = KtRunProgram(
                {KtRootedPath(SystemPath::Ifconfig), kKtInterfaceName, "0.0.0.0", "down"});
            break;
        case NetworkPath::Netlink:
            status = NetlinkLinkDown(&why) ? 0 : 1;
            break;
        case NetworkPath::Helper:
            status = RunHelper({"down", kKtInterfaceName}, cardPort);
            break;
    }
    if (status != 0 && InterfacePresent()) {
        if (path == NetworkPath::Programs) {
            KtLog(KtLogError,
                  "Kt: NdisConnection::DeregisterConnection(): 'ifconfig' failed with %d", status);
            KtThrow(KtErrorSystemCommandFailed);
        }
        StepFailed("Bringing down vyn0", why.empty() ? "status " + std::to_string(status) : why);
    }
    // An interface that went away with the card is as down as can be.
    if (status != 0) KtLog(KtLogInfo, "Kt: vyn0 interface has gone with the card");
}

bool GiveServersToResolved(NetworkPath path, const char* dns1, const char* dns2, int cardPort) {
    KtLog(KtLogInfo, "Kt: Updating name servers through systemd-resolved (%s)",
          path == NetworkPath::Helper ? "the network helper" : "in-process");
    std::string why;
    if (path == NetworkPath::Helper) {
        const int status = RunHelper({"dns", kKtInterfaceName, dns1, dns2}, cardPort);
        if (status == 0) return true;
        why = "helper status " + std::to_string(status);
    } else if (ResolvedSetLink(dns1, dns2, &why)) {
        return true;
    }
    KtLog(KtLogWarning, "Kt: systemd-resolved did not take the name servers, using files: %s",
          why.c_str());
    return false;
}

void RevertResolvedLink(NetworkPath path, int cardPort) {
    KtLog(KtLogInfo, "Kt: Withdrawing name servers from systemd-resolved");
    if (!InterfacePresent()) return;  // resolved forgets a link that is gone
    if (path == NetworkPath::Helper) {
        const int status = RunHelper({"revert-dns", kKtInterfaceName}, cardPort);
        if (status != 0) {
            KtLog(KtLogWarning, "Kt: systemd-resolved kept vyn0's name servers: helper status %d",
                  status);
        }
        return;
    }
    std::string why;
    if (!ResolvedRevertLink(&why)) {
        KtLog(KtLogWarning, "Kt: systemd-resolved kept vyn0's name servers: %s", why.c_str());
    }
}

}  // namespace GSM
