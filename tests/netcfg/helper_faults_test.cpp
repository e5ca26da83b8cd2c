// SPDX-License-Identifier: GPL-2.0-or-later
// The network helper's faults as the user reads them: each wait status of
// the helper that means "this user cannot use it" becomes its own result
// code and one sentence that says what to do; every other status is none.
#include "kite/connection/helper_faults.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <string>

#include "kite/kite.h"

namespace {

const char kPath[] = "/usr/libexec/wayfarerlink-netcfg";

struct FaultRow {
    const char* what;
    int waitStatus;
    KtResult code;
    const char* sentence;
};

const FaultRow kFaults[] = {
    {"missing", 127 << 8, KtErrorHelperMissing,
     "The network helper /usr/libexec/wayfarerlink-netcfg is missing: reinstall the package"},
    {"not in the group", 126 << 8, KtErrorHelperNotPermitted,
     "You are not in the group netdev: ask an administrator to add you (adduser $USER netdev) "
     "and log in again"},
    {"no capability", 3 << 8, KtErrorHelperNoCapability,
     "The network helper lacks its capability: reinstall the package or run setcap "
     "cap_net_admin+ep /usr/libexec/wayfarerlink-netcfg"},
    {"done", 0, KtSuccess, ""},
    {"step failed", 1 << 8, KtSuccess, ""},
    {"bad arguments", 2 << 8, KtSuccess, ""},
    {"killed", SIGKILL, KtSuccess, ""},
};

TEST(HelperFaults, EachStatusHasItsCodeAndSentence) {
    for (const FaultRow& row : kFaults) {
        const KtResult code = GSM::HelperFaultOf(row.waitStatus);
        EXPECT_EQ(code, row.code) << row.what;
        EXPECT_EQ(GSM::HelperFaultSentence(code, kPath), row.sentence) << row.what;
    }
}

TEST(HelperFaults, OtherCodesHaveNoSentence) {
    for (KtResult code : {KtErrorSystemCommandFailed, KtErrorConnectionLost, KtErrorFail}) {
        EXPECT_EQ(GSM::HelperFaultSentence(code, kPath), "") << std::hex << code;
    }
}

// What the programs read through the interface: the whole sentence or
// nothing, never a cut one.
TEST(HelperFaults, TheInterfaceGivesTheWholeSentenceOrNone) {
    char buffer[512];
    ASSERT_EQ(KtGetConnectProblem(KtErrorHelperNotPermitted, buffer, sizeof buffer), KtSuccess);
    EXPECT_STREQ(buffer,
                 "You are not in the group netdev: ask an administrator to add you (adduser $USER "
                 "netdev) and log in again");
    const std::size_t whole = std::strlen(buffer) + 1;
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(KtGetConnectProblem(KtErrorHelperNotPermitted, buffer, whole), KtSuccess);
    EXPECT_EQ(KtGetConnectProblem(KtErrorHelperNotPermitted, buffer, whole - 1),
              KtErrorInvalidArgument);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(KtGetConnectProblem(KtErrorConnectionLost, buffer, sizeof buffer),
              KtErrorNotAvailable);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(KtGetConnectProblem(KtErrorHelperMissing, nullptr, 16), KtErrorInvalidArgument);
    EXPECT_EQ(KtGetConnectProblem(KtErrorHelperMissing, buffer, 0), KtErrorInvalidArgument);
}

TEST(HelperFaults, CodesHaveNames) {
    EXPECT_STREQ(KtResultName(KtErrorHelperMissing), "KtErrorHelperMissing");
    EXPECT_STREQ(KtResultName(KtErrorHelperNotPermitted), "KtErrorHelperNotPermitted");
    EXPECT_STREQ(KtResultName(KtErrorHelperNoCapability), "KtErrorHelperNoCapability");
}

}  // namespace
