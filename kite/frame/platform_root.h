// SPDX-License-Identifier: LGPL-2.1-or-later
// Every system path the program touches, in one place.
//
// Each path is used under an optional root prefix taken from the
// environment variable KITE_ROOT (unset or empty means "/"). Production
// never sets it; tests, the demo and the benchmarks point it at a private
// tree. Paths stored in records and shown in logs stay unprefixed; the
// prefix is applied only where a file is opened or a program started.
#pragma once

#include <string>

enum class SystemPath {
    DriverDevicesDir,      // "/proc/vyn/devices"
    Ifconfig,              // "/sbin/ifconfig"
    Route,                 // "/sbin/route"
    Resolvconf,            // "/sbin/resolvconf"
    ResolvConf,            // "/etc/resolv.conf"
    ResolvConfBackup,      // the library's backup of /etc/resolv.conf
    InterfaceResolvConf,   // "/etc/resolv_vyn0.conf"
    StandbyScript,         // "/etc/acpi/suspend2ram.sh"
    StandbyScriptPatched,  // "/etc/acpi/suspend2ram_vyn.sh"
    StandbyScriptBackup,   // "/etc/acpi/suspend2ram_vyn.bak"
    ProviderDatabase,      // the mobile-broadband provider database's serviceproviders.xml
    TemporaryDir,          // "/tmp"
};

// The path as the system knows it, without the prefix.
const char* KtSystemPathText(SystemPath which);

// The prefix: KITE_ROOT read with secure_getenv, without a trailing slash
// ("" when unset, empty or "/").
std::string KtRootPrefix();

// The path with the prefix applied.
std::string KtRootedPath(SystemPath which);
// Any unprefixed absolute path (for example a device node taken from the
// card-info record) with the prefix applied.
std::string KtRooted(const std::string& absolutePath);

// Name of the network interface the driver creates; a kernel name, never
// prefixed.
constexpr const char* kKtInterfaceName = "vyn0";

// The kernel's process table ("/proc"). Never prefixed: it cannot be faked
// (no directory can be made in it), and the programs a test starts to hold
// a port are real processes with real entries there.
const char* KtProcessTableDir();

// The unprefixed device node of serial port n ("/dev/ttyHS<n>"), n in 0..5.
std::string KtSerialDeviceNode(int n);
// The driver's role file of an entry named like "ttyHS0" or "vyn0",
// prefixed, ready to open.
std::string KtDriverRoleFile(const std::string& entryName);
