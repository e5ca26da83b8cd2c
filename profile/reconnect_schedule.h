// SPDX-License-Identifier: GPL-2.0-or-later
// How long to wait before each automatic reconnect: 1, 2, 4 ... seconds,
// doubling from one attempt to the next, never more than a minute.
#pragma once

constexpr int kReconnectMaxWaitSeconds = 60;

// The wait before attempt n (0 for the first after the connection ended).
int ReconnectWaitSeconds(int attempt);

// Failures after which trying again cannot help without the user: the SIM
// wants its PIN or PUK, or the network refused the user name and password.
bool EndsReconnecting(int resultCode);
// Of those, the ones only a change to the host's setup cures (the network
// helper missing, not runnable or without its capability): the user is told
// even after an automatic attempt, since waiting cannot help.
bool NeedsTheHostChanged(int resultCode);
