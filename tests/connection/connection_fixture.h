// SPDX-License-Identifier: GPL-2.0-or-later
// The library with a simulated card whose host side lives under the test
// root: etc/resolv.conf, and sbin/ifconfig, sbin/route (and, when a test
// asks for it, sbin/resolvconf) as stand-ins that record each call, one
// line per call, in host.log under the root.
//
// The card answers at once, its SIM has no PIN lock (so it registers and a
// WAN call can come up), and its call gets TEST-NET addresses.
#pragma once

#include <string>
#include <vector>

#include "support/library_fixture.h"
#include "support/log_capture.h"

class ConnectionFixture : public LibraryWithCard {
  protected:
    static constexpr const char* kIp = "192.0.2.10";
    static constexpr const char* kDns1 = "192.0.2.53";
    static constexpr const char* kDns2 = "192.0.2.54";
    static constexpr const char* kOriginalResolvConf =
        "# host's own\nnameserver 198.51.100.7\nsearch example.test\n";

    void SetUp() override;

    // Runs before the library starts (the name-server mode is decided then).
    virtual void PrepareHost();

    // Plugs the card and brings the device to Initialized.
    bool PlugInitialized(const cardsim::PlugOptions& options = cardsim::PlugOptions());

    std::string HostPath(const std::string& relative) const;
    // A stand-in program that logs "<name> <arguments>" (and, with
    // logInput, each line of its standard input indented) and exits with
    // status.
    void InstallStandIn(const std::string& name, int status = 0, bool logInput = false);
    std::vector<std::string> HostLog() const;
    std::string ReadHostFile(const std::string& relative) const;
    void WriteHostFile(const std::string& relative, const std::string& text) const;
    bool HostFileExists(const std::string& relative) const;

    static int ConnectionState();
    static bool WaitForConnectionState(int state, int timeoutMs = 3000);
    // How many connection-state notifications arrived so far.
    size_t ConnectionEventCount() const;
    // The connection states the log reports, in order ("Connecting", ...).
    static std::vector<std::string> StateChanges(const LogCapture& log);
};
