// SPDX-License-Identifier: LGPL-2.1-or-later
// Which way the host takes the network's name servers, decided in this one
// place, in this order:
//  1. systemd-resolved runs (its name is owned on the system bus): the
//     servers go to the link vyn0 over D-Bus and no file is touched;
//  2. resolvconf exists: the servers go through "resolvconf -a vyn0";
//  3. /etc/resolv.conf is a regular file (or missing): it is replaced and
//     its backup put back on disconnect;
//  4. /etc/resolv.conf is a symbolic link that none of the above manages:
//     nothing is installed. The link is never replaced, removed or written
//     through; the connection goes on without the network's servers.
#pragma once

namespace GSM {

enum class NameService {
    Resolved,
    Resolvconf,
    RegularFile,
    UnmanagedLink,
};

// The way for a connection made now; logs one line for an unmanaged link.
NameService ChooseNameService();

// Whether /etc/resolv.conf is a symbolic link (dangling or not).
bool ResolvConfIsLink();

const char* NameServiceText(NameService service);

}  // namespace GSM
