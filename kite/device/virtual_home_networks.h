// SPDX-License-Identifier: LGPL-2.1-or-later
// Network/SIM pairs for which roaming is hidden: a SIM of a virtual
// operator registered on its host network is shown as at home.
#pragma once

namespace GSM {

class VirtualHomeNetworks {
  public:
    static constexpr int kMaxGroups = 10;
    static constexpr int kMaxCodes = 10;

    // Starts with the built-in group (the build's two six-digit codes).
    VirtualHomeNetworks();

    // Adds a group; a list shorter than kMaxCodes ends at its first 0.
    // Throws KtErrorNotAvailable when all groups are used (nothing changes).
    void AddGroup(const int* networks, int networkCount, const int* sims, int simCount);

    // True when some group lists the network among its networks and the SIM
    // home code among its SIM codes. 0 is never a member.
    bool Matches(int network, int simHome) const;

    int GroupCount() const { return groupCount_; }

  private:
    struct Group {
        int networks[kMaxCodes];
        int sims[kMaxCodes];
    };
    Group groups_[kMaxGroups] = {};
    int groupCount_ = 0;
};

}  // namespace GSM
