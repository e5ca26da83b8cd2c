// SPDX-License-Identifier: GPL-2.0-or-later
// Who may make the helper act. Holding CAP_NET_ADMIN, it changes the whole
// host's routing, so it acts only for
//  - root or a member of the helper's group (the file's mode says so too,
//    but a copy of the file or a changed mode must not widen it);
//  - a caller that holds the card: it passes the card's command port, open
//    and locked, as descriptor 3 (the lock every program using the card
//    takes, so no one else can be using the card meanwhile);
//  - for down and revert-dns, and for an up over a configured link, the
//    user who brought vyn0 up (root may always).
// Each check returns false with the sentence that says why.
#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <string>

namespace netcfg {

// The descriptor a caller passes its card's command port on.
constexpr int kCardPortDescriptor = 3;

bool MayRunHelper(std::string* why);

// The root prefix the card's files are found under: "" for the system's
// own, or a prefix (a test's driver tree) every folder of which only root
// can change.
bool TrustedRoot(const std::string& prefix, std::string* resolved, std::string* why);

// Whether `fd` is the card's command port under `root` (the same device as
// the node the driver names for it) and the card's lock is held through it.
bool HoldsCard(int fd, const std::string& root, std::string* why);

// Whether an address may be given to vyn0: not unspecified (0/8), not
// loopback (127/8), not multicast (224/4), not reserved or broadcast
// (240/4), and not an address another interface has.
bool IsUsableAddress(const in_addr& address, std::string* why);
bool IsUsableAddressClass(const in_addr& address);

}  // namespace netcfg
