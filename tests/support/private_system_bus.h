// SPDX-License-Identifier: GPL-2.0-or-later
// A system bus of the test's own, inside the private mount and network
// namespaces of RunCurrentTestInPrivateNetwork: a tmpfs on /run, a
// dbus-daemon of type "system" listening on /run/dbus/system_bus_socket
// with a permissive policy, and on request the real systemd-resolved
// (unpacked, never installed, by scripts/setup.sh) running against it.
// Everything started is stopped by the destructor.
#pragma once

#include <sys/types.h>

#include <string>

class PrivateSystemBus {
  public:
    // scratch: a directory for the bus configuration and the logs.
    explicit PrivateSystemBus(std::string scratch);
    ~PrivateSystemBus();
    PrivateSystemBus(const PrivateSystemBus&) = delete;
    PrivateSystemBus& operator=(const PrivateSystemBus&) = delete;

    // Starts the bus at the standard socket (on a tmpfs mounted over /run;
    // needs the private mount namespace); false with the reason.
    bool Start(std::string* error);
    // Starts the bus at a socket in the scratch directory and points
    // DBUS_SYSTEM_BUS_ADDRESS at it: no namespace, no root needed.
    bool StartInScratch(std::string* error);
    // Starts systemd-resolved on the bus (after a private /etc with its
    // user was mounted, which this does too); false with the reason.
    bool StartResolved(std::string* error);
    void StopResolved();

    // Runs the unpacked resolvectl with arguments; its standard output.
    std::string Resolvectl(const std::string& arguments) const;
    // resolved's own resolv.conf (/run/systemd/resolve/resolv.conf).
    static std::string ResolvedResolvConf();

    // Where Debian's systemd-resolved was unpacked.
    static std::string ResolvedDirectory();

  private:
    bool StartDaemon(const std::string& socket, std::string* error);

    std::string scratch_;
    pid_t daemon_ = -1;
    pid_t resolved_ = -1;
};

// Waits until a well-known name has an owner on the system bus.
bool WaitForBusName(const char* name, int timeoutMs);
