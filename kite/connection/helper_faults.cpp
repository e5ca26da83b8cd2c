// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/connection/helper_faults.h"

#include <sys/wait.h>

#include "kite/connection/network_steps.h"

namespace GSM {

namespace {

constexpr int kShellNotFound = 127;
constexpr int kShellNotExecutable = 126;

}  // namespace

KtResult HelperFaultOf(int waitStatus) {
    if (!WIFEXITED(waitStatus)) return KtSuccess;
    switch (WEXITSTATUS(waitStatus)) {
        case kShellNotFound:
            return KtErrorHelperMissing;
        case kShellNotExecutable:
            return KtErrorHelperNotPermitted;
        case kHelperStatusNoCapability:
            return KtErrorHelperNoCapability;
        default:
            return KtSuccess;
    }
}

std::string HelperFaultSentence(KtResult code, const std::string& helperPath) {
    const std::string group = kHelperGroup;
    if (code == KtErrorHelperMissing) {
        return "The network helper " + helperPath + " is missing: reinstall the package";
    }
    if (code == KtErrorHelperNotPermitted) {
        return "You are not in the group " + group +
               ": ask an administrator to add you (adduser $USER " + group + ") and log in again";
    }
    if (code == KtErrorHelperNoCapability) {
        return "The network helper lacks its capability: reinstall the package or run setcap "
               "cap_net_admin+ep " +
               helperPath;
    }
    return "";
}

std::string HelperFaultSentence(KtResult code) {
    return HelperFaultSentence(code, NetcfgHelperPath());
}

}  // namespace GSM
