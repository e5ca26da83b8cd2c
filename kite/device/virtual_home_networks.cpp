// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/device/virtual_home_networks.h"

#include "kite/frame/result.h"

#ifndef KITE_VIRTUAL_HOME_NETWORK
// A build may define its own codes; these apply only when it does not.
#define KITE_VIRTUAL_HOME_NETWORK 999990
#endif
#ifndef KITE_VIRTUAL_HOME_SIM
#define KITE_VIRTUAL_HOME_SIM 999991
#endif

namespace GSM {

namespace {

// A list ends at its first 0, and 0 is never a member. For {5,7,0,...}, code 9 stops at the 0 and
// gives false.
bool Lists(const int (&codes)[VirtualHomeNetworks::kMaxCodes], int code) {
    if (code == 0) return false;
    for (int member : codes) {
        if (member == 0) return false;
        if (member == code) return true;
    }
    return false;
}

// At most kMaxCodes are copied, stopping right after the first 0 written. A null or short source
// thus ends the list with a single 0, and the later entries keep the zeros groups_ started with.
void CopyCodes(int (&to)[VirtualHomeNetworks::kMaxCodes], const int* from, int count) {
    for (int i = 0; i < VirtualHomeNetworks::kMaxCodes; ++i) {
        to[i] = (from != nullptr && i < count) ? from[i] : 0;
        if (to[i] == 0) break;
    }
}

}  // namespace

VirtualHomeNetworks::VirtualHomeNetworks() {
    const int network = KITE_VIRTUAL_HOME_NETWORK;
    const int sim = KITE_VIRTUAL_HOME_SIM;
    // The constructor fills group 0, so only kMaxGroups-1 more can be added.
    AddGroup(&network, 1, &sim, 1);
}

void VirtualHomeNetworks::AddGroup(const int* networks, int networkCount, const int* sims,
                                   int simCount) {
    // The check comes before any write, so a refused call leaves every group unchanged.
    if (groupCount_ >= kMaxGroups) KtThrow(KtErrorNotAvailable);
    Group& group = groups_[groupCount_];
    CopyCodes(group.networks, networks, networkCount);
    CopyCodes(group.sims, sims, simCount);
    ++groupCount_;
}

// Both codes must be listed in the same group; a network from one group and a SIM from another do
// not match.
bool VirtualHomeNetworks::Matches(int network, int simHome) const {
    for (int g = 0; g < groupCount_; ++g) {
        if (Lists(groups_[g].networks, network) && Lists(groups_[g].sims, simHome)) return true;
    }
    return false;
}

}  // namespace GSM
