// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/private_system_bus.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "kite/frame/system_bus.h"
#include "support/private_network.h"

extern char** environ;

namespace {

// StartDaemon replaces @SOCKET@; the policy allows every user, every name and every message type,
// so test processes of any uid can use the bus.
const char* const kBusConfig =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=@SOCKET@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_type="method_return"/>
    <allow send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="signal"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
  </policy>
</busconfig>
)";

// posix_spawn does not search PATH, so argv[0] must be a full path; the environment is inherited
// plus extraEnv, and -1 means the spawn failed.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
            const std::string& logPath) {
    std::vector<char*> args;
    // The const_cast pointers are valid only until Spawn returns, and posix_spawn only reads them.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output is opened on logPath for appending, and standard error is then duplicated
    // from it, so both streams go to the same log.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Sends SIGTERM, then blocks until the process exits; setting pid to -1 makes a second call do
// nothing.
void Stop(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// Polls every 10 ms and returns true as soon as the path exists.
bool WaitForPath(const std::string& path, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    struct stat info {};
    while (stat(path.c_str(), &info) != 0) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace

bool WaitForBusName(const char* name, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // A fresh connection on each round, so a bus that is not accepting yet is simply tried
        // again 20 ms later.
        KtSystemBus bus;
        if (bus.Connect(nullptr) && !bus.OwnerOf(name).empty()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

PrivateSystemBus::PrivateSystemBus(std::string scratch) : scratch_(std::move(scratch)) {}

PrivateSystemBus::~PrivateSystemBus() {
    // resolved is stopped before the daemon, so it exits while its bus is still up.
    StopResolved();
    Stop(daemon_);
}

std::string PrivateSystemBus::ResolvedDirectory() {
    const char* dir = std::getenv("KITE_TEST_RESOLVED");
    // KITE_TEST_RESOLVED, when set, overrides the default unpack location.
    return dir != nullptr ? dir : "/opt/wayfarer-test/systemd-resolved";
}

bool PrivateSystemBus::Start(std::string* error) {
    mkdir(scratch_.c_str(), 0755);
    // The tmpfs hides the host's /run, and its bus socket, in this mount namespace only; outside a
    // private namespace this would cover the machine's /run.
    if (mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0) {
        *error = "tmpfs on /run failed";
        return false;
    }
    mkdir("/run/dbus", 0755);
    // resolved makes its own directory below this one, and only there.
    mkdir("/run/systemd", 0755);
    // Unset, so clients connect to the standard socket path under the new /run.
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    return StartDaemon("/run/dbus/system_bus_socket", error);
}

bool PrivateSystemBus::StartInScratch(std::string* error) {
    mkdir(scratch_.c_str(), 0755);
    const std::string socket = scratch_ + "/system_bus_socket";
    // Overwrites any earlier value, so clients in this process reach the scratch socket.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + socket).c_str(), 1);
    return StartDaemon(socket, error);
}

bool PrivateSystemBus::StartDaemon(const std::string& socket, std::string* error) {
    std::string text = kBusConfig;
    // 8 is the length of "@SOCKET@".
    text.replace(text.find("@SOCKET@"), 8, socket);
    const std::string config = scratch_ + "/system-bus.conf";
    // The temporary stream is flushed and closed at the end of this statement, before the daemon
    // reads the file.
    std::ofstream(config) << text;
    daemon_ = Spawn({"/usr/bin/dbus-daemon", "--nofork", "--nopidfile", "--config-file=" + config},
                    {}, scratch_ + "/dbus-daemon.log");
    // Waits first for the socket to exist, then for the bus to answer with its own name, up to 10
    // s each.
    if (daemon_ < 0 || !WaitForPath(socket, 10000) ||
        !WaitForBusName("org.freedesktop.DBus", 10000)) {
        *error = "dbus-daemon did not start (see " + scratch_ + "/dbus-daemon.log)";
        return false;
    }
    return true;
}

bool PrivateSystemBus::StartResolved(std::string* error) {
    const std::string binary = ResolvedDirectory() + "/lib/systemd/systemd-resolved";
    if (access(binary.c_str(), X_OK) != 0) {
        *error =
            "systemd-resolved is not unpacked at " + ResolvedDirectory() + ": run scripts/setup.sh";
        return false;
    }
    struct stat info {};
    // Only when the user is missing is a private /etc mounted and the user and group appended
    // there, so the machine's /etc is never written.
    if (stat("/etc/passwd", &info) == 0 &&
        Capture({"/usr/bin/getent", "passwd", "systemd-resolve"}).status != 0) {
        if (!MountPrivateEtc(scratch_ + "/private-etc", error)) return false;
        std::ofstream("/etc/passwd", std::ios::app)
            << "systemd-resolve:x:991:991:systemd Resolver:/:/usr/sbin/nologin\n";
        std::ofstream("/etc/group", std::ios::app) << "systemd-resolve:x:991:\n";
    }
    // Debug logging to the console lands in resolved.log, because Spawn sends both output streams
    // there.
    resolved_ = Spawn({binary}, {"SYSTEMD_LOG_LEVEL=debug", "SYSTEMD_LOG_TARGET=console"},
                      scratch_ + "/resolved.log");
    if (resolved_ < 0 || !WaitForBusName("org.freedesktop.resolve1", 20000)) {
        std::ifstream log(scratch_ + "/resolved.log");
        std::stringstream text;
        text << log.rdbuf();
        *error = "systemd-resolved did not start:\n" + text.str();
        return false;
    }
    return true;
}

void PrivateSystemBus::StopResolved() {
    Stop(resolved_);
}

std::string PrivateSystemBus::Resolvectl(const std::string& arguments) const {
    std::vector<std::string> argv{ResolvedDirectory() + "/usr/bin/resolvectl", "--no-pager"};
    std::istringstream words(arguments);
    // Arguments are split on whitespace, with no quoting, so a single argument cannot contain
    // spaces.
    for (std::string word; words >> word;) argv.push_back(word);
    return Capture(argv).output;
}

std::string PrivateSystemBus::ResolvedResolvConf() {
    // A missing file gives an empty string.
    std::ifstream in("/run/systemd/resolve/resolv.conf");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
