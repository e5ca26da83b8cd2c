// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/connection/name_service_choice.h"

#include <sys/stat.h>

#include "kite/connection/name_servers.h"
#include "kite/connection/resolved_link.h"
#include "kite/frame/log.h"
#include "kite/frame/platform_root.h"

namespace GSM {

// lstat examines the link itself, so a dangling link still counts; a missing file gives false.
bool ResolvConfIsLink() {
    struct stat info {};
    return lstat(KtRootedPath(SystemPath::ResolvConf).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// The first match wins. A missing resolv.conf therefore also yields RegularFile, and the warning
// is logged on every call that ends at UnmanagedLink.
NameService ChooseNameService() {
    if (ResolvedIsRunning()) return NameService::Resolved;
    if (HasResolvconf()) return NameService::Resolvconf;
    if (!ResolvConfIsLink()) return NameService::RegularFile;
    KtLog(KtLogWarning,
          "Kt: Name servers not installed: %s is a symbolic link and neither "
          "systemd-resolved nor resolvconf manages it",
          KtSystemPathText(SystemPath::ResolvConf));
    return NameService::UnmanagedLink;
}

const char* NameServiceText(NameService service) {
    switch (service) {
        case NameService::Resolved:
            return "systemd-resolved";
        case NameService::Resolvconf:
            return "resolvconf";
        case NameService::RegularFile:
            return "resolv.conf file";
        case NameService::UnmanagedLink:
            return "none";
    }
    // This is reached only for a value outside the four enumerators, such as one cast from an
    // integer.
    return "none";
}

}  // namespace GSM
