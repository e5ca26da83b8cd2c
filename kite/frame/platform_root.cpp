// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/frame/platform_root.h"

#include <cstdlib>

// The text comes without the prefix. The final "/" is reached only for a value outside the
// enumerators.
const char* KtSystemPathText(SystemPath which) {
    switch (which) {
        case SystemPath::DriverDevicesDir:
            return "/proc/vyn/devices";
        case SystemPath::Ifconfig:
            return "/sbin/ifconfig";
        case SystemPath::Route:
            return "/sbin/route";
        case SystemPath::Resolvconf:
            return "/sbin/resolvconf";
        case SystemPath::ResolvConf:
            return "/etc/resolv.conf";
        case SystemPath::ResolvConfBackup:
            // Beside the original, on the same file system, in a directory
            // only root may write: see the connection's name-server code.
            return "/etc/resolv.conf.vyn0_backup";
        case SystemPath::InterfaceResolvConf:
            return "/etc/resolv_vyn0.conf";
        case SystemPath::StandbyScript:
            return "/etc/acpi/suspend2ram.sh";
        case SystemPath::StandbyScriptPatched:
            return "/etc/acpi/suspend2ram_vyn.sh";
        case SystemPath::StandbyScriptBackup:
            return "/etc/acpi/suspend2ram_vyn.bak";
        case SystemPath::ProviderDatabase:
            return "/usr/share/mobile-broadband-provider-info/serviceproviders.xml";
        case SystemPath::TemporaryDir:
            return "/tmp";
    }
    return "/";
}

std::string KtRootPrefix() {
    // secure_getenv answers null in a secure-execution process, such as a set-user-id one, so the
    // real paths are used there.
    const char* root = secure_getenv("KITE_ROOT");
    std::string prefix = root ? root : "";
    while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
    return prefix;
}

// The prefix is read again on every call, and the argument is expected to start with "/".
std::string KtRooted(const std::string& absolutePath) {
    return KtRootPrefix() + absolutePath;
}

std::string KtRootedPath(SystemPath which) {
    return KtRooted(KtSystemPathText(which));
}

const char* KtProcessTableDir() {
    return "/proc";
}

std::string KtSerialDeviceNode(int n) {
    // n is not range-checked here; for example, 3 gives "/dev/ttyHS3".
    return "/dev/ttyHS" + std::to_string(n);
}

std::string KtDriverRoleFile(const std::string& entryName) {
    // With KITE_ROOT=/t and "ttyHS0", this gives "/t/proc/vyn/devices/ttyHS0".
    return KtRootedPath(SystemPath::DriverDevicesDir) + "/" + entryName;
}
