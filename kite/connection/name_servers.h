// SPDX-License-Identifier: LGPL-2.1-or-later
// Installing the network's name servers on the host and taking them away.
//
// Two ways, chosen by whether the host has resolvconf:
//  - directly: /etc/resolv.conf is replaced by a file naming the two
//    servers; the previous file is kept as a backup beside it (same file
//    system, a directory only the administrator may write) and put back on
//    disconnect. Only a backup this program made (a regular file owned by
//    its user, at most kKtHostFileLimit) is ever put back, a backup left by a
//    run that died is put back when the library starts again, and one that
//    is not this program's, or could not be put back, is never replaced (the
//    connect's name-server step fails instead);
//  - through resolvconf: the servers are handed to "resolvconf -a vyn0" and
//    withdrawn with "resolvconf -d vyn0". A mark in /run says a record may be
//    in: made before the record is handed over and removed once it is
//    withdrawn, so a run that died in between leaves it, and the next start
//    withdraws the record.
// Failures raise result codes after logging the step's message.
#pragma once

namespace GSM {

struct WanData;

// Whether the host has resolvconf ("/sbin/resolvconf" exists).
bool HasResolvconf();

// Replaces /etc/resolv.conf, keeping the backup.
void RegisterDns(const WanData& data);
// Puts the backup back over /etc/resolv.conf when this program made one;
// without a backup /etc/resolv.conf is left untouched.
void RestoreDns();
// At library start: puts back a backup that a run which died left behind,
// and removes the temporary files of a backup or a resolv.conf it was
// writing. Failures are logged only.
void RestoreDnsLeftBehind();

// Hands the servers to resolvconf under the interface's name.
void RegisterDnsViaResolvconf(const WanData& data);
// Withdraws the interface's record from resolvconf.
void DeregisterDnsViaResolvconf();
// At library start: withdraws the record a run which died left with
// resolvconf. Failures are logged only (the mark stays for the next start).
void WithdrawDnsLeftBehind();

}  // namespace GSM
