// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/communicator/driver_scan.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "kite/frame/platform_root.h"

namespace {

// Pairs a role word with the port slot that receives the device name and the capability bit that
// is set with it; a flag of 0, as for Diagnostics, fills the slot without setting any bit.
struct RoleWord {
    const char* word;
    PwPortSlot slot;
    std::uint32_t flag;
};

// Exact, case-sensitive role words; any other word is ignored.
constexpr RoleWord kRoleWords[] = {
    {"Application", PwPortApplication, PwCapApplicationRole},
    {"Application2", PwPortApplication2, PwCapApplication2Role},
    {"Network", PwPortNetwork, PwCapNetworkRole},
    {"Modem", PwPortModem, PwCapModemRole},
    {"Diagnostics", PwPortDiagnostics, 0},
};

// Serial ports ttyHS0 to ttyHS5 are scanned, in that order.
constexpr int kSerialPortCount = 6;

// snprintf writes at most kPwPortSlotSize - 1 characters and always terminates, so a longer name
// is cut rather than overflowing the slot.
void CopySlot(PwCardInfo& record, PwPortSlot slot, const char* text) {
    std::snprintf(record.ports[slot], kPwPortSlotSize, "%s", text);
}

}  // namespace

bool PwPathExists(const char* unprefixedPath) {
    struct stat info {};
    return stat(KtRooted(unprefixedPath).c_str(), &info) == 0;
}

int PwReadRole(const std::string& roleFile, const char* deviceOrName, PwCardInfo& record,
               bool nodeCheck) {
    // Stays 1 when the role file is missing or holds no word: an absent entry is not an
    // inconsistency.
    int consistent = 1;
    std::FILE* file = std::fopen(roleFile.c_str(), "r");
    if (!file) return 1;
    // Twenty bytes hold the 19 characters %19s may store plus the terminator.
    char word[20] = {};
    if (std::fscanf(file, "%19s", word) != 1) {
        std::fclose(file);
        return 1;
    }
    // The node check decides only the return value; a matching role is still recorded even when
    // its node is missing.
    if (nodeCheck) consistent = PwPathExists(deviceOrName) ? 1 : 0;
    // Only the first equal word counts, and an unknown word leaves the record untouched.
    for (const RoleWord& role : kRoleWords) {
        if (std::strcmp(word, role.word) != 0) continue;
        CopySlot(record, role.slot, deviceOrName);
        record.capabilityFlags |= role.flag;
        break;
    }
    std::fclose(file);
    return consistent;
}

bool PwCardPresentIn(const PwCardInfo& record) {
    const std::uint32_t flags = record.capabilityFlags;
    if (!(flags & PwCapApplicationRole)) return false;
    if (!(flags & (PwCapNetworkRole | PwCapModemRole))) return false;
    return PwPathExists(record.ports[PwPortApplication]);
}

int PwScanDriver(PwCardInfo& fresh) {
    PwEmptyRecord(fresh);
    int consistent = 1;
    // The loop ends after the first inconsistent port, so later ports are not read.
    for (int n = 0; n < kSerialPortCount && consistent; ++n) {
        const std::string node = KtSerialDeviceNode(n);
        consistent =
            PwReadRole(KtDriverRoleFile("ttyHS" + std::to_string(n)), node.c_str(), fresh, true);
    }
    // The interface has no device node; it is read even after an
    // inconsistency, which changes nothing since the scan is then dropped.
    PwReadRole(KtDriverRoleFile(kKtInterfaceName), kKtInterfaceName, fresh, false);
    // An inconsistent scan leaves fresh partly filled and never marked present.
    if (!consistent) return 0;
    if (PwCardPresentIn(fresh)) {
        fresh.cardState = PwCardStatePresent;
        fresh.cardType = kPwDetectedCardType;
        fresh.platform = kPwDetectedPlatform;
        fresh.radioCapability = kPwDetectedRadioCapability;
        fresh.portPreconfigured = 0;
        fresh.capabilityFlags |= kPwDetectedCardCapabilities;
    }
    return 1;
}
