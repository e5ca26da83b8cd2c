// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/connection/helper_faults.h"

#include <sys/wait.h>

#include <cstring>

#include "kite/connection/network_steps.h"
#include "kite/kite.h"

namespace GSM {

namespace {

// Exit statuses a shell uses for a program it cannot find (127) or cannot run (126).
constexpr int kShellNotFound = 127;
constexpr int kShellNotExecutable = 126;

}  // namespace

// Only a normal exit is judged: a helper killed by a signal maps to KtSuccess. An exit status of
// 127, for example, gives KtErrorHelperMissing.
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

// Only the three helper faults have a sentence; the empty string for any other code tells callers
// there is nothing to show.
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

KtResult KtGetConnectProblem(KtResult code, char* buffer, unsigned size) {
    if (buffer == nullptr || size == 0) return KtErrorInvalidArgument;
    // The buffer is emptied first, so a caller that ignores the result still reads a terminated,
    // empty string.
    buffer[0] = '\0';
    const std::string sentence = GSM::HelperFaultSentence(code);
    if (sentence.empty()) return KtErrorNotAvailable;
    // A cut sentence would tell the user half of what to do.
    if (sentence.size() >= size) return KtErrorInvalidArgument;
    std::memcpy(buffer, sentence.c_str(), sentence.size() + 1);
    return KtSuccess;
}
