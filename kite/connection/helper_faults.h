// SPDX-License-Identifier: LGPL-2.1-or-later
// Why the network helper cannot do its work for this user, and the one
// sentence that tells the user what to do about it. The window and kitectl
// show these sentences; the library logs them.
#pragma once

#include <string>

#include "kite/frame/result.h"

namespace GSM {

// The group whose members may run the helper (installed root:netdev 0750).
constexpr char kHelperGroup[] = "netdev";
// The helper's exit status when it runs without CAP_NET_ADMIN.
constexpr int kHelperStatusNoCapability = 3;

// The fault a wait status of the helper shows (the shell's 127 and 126 for
// a program that is missing or may not be run): KtErrorHelperMissing,
// KtErrorHelperNotPermitted, KtErrorHelperNoCapability, or KtSuccess for
// any other status.
KtResult HelperFaultOf(int waitStatus);

// The sentence for one of the three faults, naming the helper's path where
// that helps; empty for any other code.
std::string HelperFaultSentence(KtResult code, const std::string& helperPath);
// The same for the helper this process would run.
std::string HelperFaultSentence(KtResult code);

}  // namespace GSM
