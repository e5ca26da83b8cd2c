// SPDX-License-Identifier: LGPL-2.1-or-later
// The link vyn0 in systemd-resolved, over D-Bus: its two name servers, the
// routing domain "~." (so that they answer every name while the link
// carries the default route) and the default-route flag; and taking all of
// that back (RevertLink). Needs root or CAP_NET_ADMIN; the caller picks the
// process that has it.
#pragma once

#include <string>

namespace GSM {

// Whether org.freedesktop.resolve1 has an owner on the system bus.
bool ResolvedIsRunning();

// Each returns false with the reason when resolved did not take it.
bool ResolvedSetLink(const char* dns1, const char* dns2, std::string* why);
bool ResolvedRevertLink(std::string* why);

}  // namespace GSM
