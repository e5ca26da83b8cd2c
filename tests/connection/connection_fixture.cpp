// SPDX-License-Identifier: GPL-2.0-or-later
#include "connection/connection_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "kite/device/device.h"
#include "kite/kite.h"

void ConnectionFixture::SetUp() {
    // A name service on the machine's own system bus must not take the
    // servers away from the files these tests look at; a test that wants
    // systemd-resolved starts its own bus.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + HostPath("no-system-bus")).c_str(), 1);
    // mkdir results are not checked, so directories that already exist are accepted.
    mkdir(HostPath("etc").c_str(), 0755);
    mkdir(HostPath("sbin").c_str(), 0755);
    // Seeded with a known text so tests can compare it with what the connection writes, and with
    // what it restores.
    WriteHostFile("etc/resolv.conf", kOriginalResolvConf);
    PrepareHost();
    // A card without a PIN lock that reports the fixture's WAN address, gateway and two name
    // servers.
    sim.Edit([](cardsim::CardState& s) {
        s.sim.pinLock = false;
        s.wan.ip = kIp;
        s.wan.gateway = "192.0.2.1";
        s.wan.dns1 = kDns1;
        s.wan.dns2 = kDns2;
    });
    LibraryWithCard::SetUp();
}

void ConnectionFixture::PrepareHost() {
    InstallStandIn("ifconfig");
    InstallStandIn("route");
}

bool ConnectionFixture::PlugInitialized(const cardsim::PlugOptions& options) {
    if (!PlugAndInitialize(options)) return false;
    // The notifications of starting the library, the plug and the set-up are
    // delivered; each test sees only its own.
    if (!DeliverPendingNotifications()) {
        // ADD_FAILURE does not abort the test; the false return lets the caller stop.
        ADD_FAILURE() << "the library's notifications were not delivered";
        return false;
    }
    notifications.Clear();
    return true;
}

std::string ConnectionFixture::HostPath(const std::string& relative) const {
    return sim.Root() + "/" + relative;
}

// Writes a shell script that appends "<name> <arguments>" to host.log, then optionally its
// standard input indented by two spaces, and exits with status; for example, route called with
// "add default" logs "route add default".
void ConnectionFixture::InstallStandIn(const std::string& name, int status, bool logInput) {
    const std::string path = HostPath("sbin/" + name);
    std::ofstream script(path);
    script << "#!/bin/sh\n"
           << "echo \"" << name << " $*\" >> '" << HostPath("host.log") << "'\n";
    if (logInput) script << "sed 's/^/  /' >> '" << HostPath("host.log") << "'\n";
    script << "exit " << status << "\n";
    // The file is closed before chmod, so the script is complete once it can be run.
    script.close();
    chmod(path.c_str(), 0755);
}

std::vector<std::string> ConnectionFixture::HostLog() const {
    std::vector<std::string> lines;
    std::ifstream in(HostPath("host.log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Read in binary mode, so the bytes come back unchanged; a missing file reads as "".
std::string ConnectionFixture::ReadHostFile(const std::string& relative) const {
    std::ifstream in(HostPath(relative), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void ConnectionFixture::WriteHostFile(const std::string& relative, const std::string& text) const {
    std::ofstream(HostPath(relative), std::ios::binary) << text;
}

// lstat checks the path itself, so a symbolic link counts as present even when its target is gone.
bool ConnectionFixture::HostFileExists(const std::string& relative) const {
    struct stat info {};
    return lstat(HostPath(relative).c_str(), &info) == 0;
}

int ConnectionFixture::ConnectionState() {
    // Stays -1 if the call does not write the state; the call's own result is ignored.
    int state = -1;
    KtGetConnectionState(&state);
    return state;
}

// Polls ConnectionState until it equals state or timeoutMs has passed.
bool ConnectionFixture::WaitForConnectionState(int state, int timeoutMs) {
    return WaitUntil([state] { return ConnectionState() == state; },
                     std::chrono::milliseconds(timeoutMs));
}

size_t ConnectionFixture::ConnectionEventCount() const {
    size_t count = 0;
    // Only connection-state notifications are counted; other events in the recorder are skipped.
    for (const RecordedEvent& e : notifications.Events()) count += e.event == EventConnectionState;
    return count;
}

// Finds the prefix anywhere in each captured line and keeps the rest of the line, in log order;
// "... Kt: Connection state changed to Connected" gives "Connected".
std::vector<std::string> ConnectionFixture::StateChanges(const LogCapture& log) {
    static const std::string kPrefix = "Kt: Connection state changed to ";
    std::vector<std::string> states;
    for (const std::string& line : log.Lines()) {
        const auto at = line.find(kPrefix);
        if (at != std::string::npos) states.push_back(line.substr(at + kPrefix.size()));
    }
    return states;
}
