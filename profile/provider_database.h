// SPDX-License-Identifier: GPL-2.0-or-later
// The APNs of the SIM's home network, from the providers' database that
// Debian ships in mobile-broadband-provider-info ("serviceproviders.xml",
// providers keyed by country and network code). Read with libxml2; free of
// any window library so kitectl uses it as the desktop program does.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "profile/bounded_file.h"

struct ApnSuggestion {
    std::string provider;  // the provider's name
    std::string apn;
    std::string name;  // the entry's own description, may be empty
    std::string user;
    std::string password;
    std::vector<std::string> nameServers;
};

// "/usr/share/mobile-broadband-provider-info/serviceproviders.xml" under
// KITE_ROOT.
std::string ProviderDatabasePath();

// The installed file is about 400 KiB; anything far beyond is not this
// database. Both lookups in it (APNs and the balance code) read it through
// ReadProviderDatabase: a regular file of at most this size, never a link,
// never a wait.
constexpr std::size_t kProviderDatabaseMaxBytes = 16 * 1024 * 1024;
BoundedFile ReadProviderDatabase(const std::string& path);

// The home network's codes from an IMSI or an operator's numeric code: the
// first three digits are the country code, the network code follows (two or
// three digits; the database decides). Anything but 5 to 15 digits is no code.
struct HomeNetwork {
    std::string mcc;
    std::string rest;  // every digit after the country code
    bool valid = false;
};
HomeNetwork HomeNetworkFrom(const std::string& digits);

// The data APNs (entries for MMS or WAP are left out) of every provider that
// lists the home network, in the document's order. A network code of three
// digits that matches wins over a two-digit one. A document that cannot be
// parsed, or that declares entities of its own, gives no entries and sets
// *problem.
std::vector<ApnSuggestion> FindApnsInDocument(const std::string& xml, const HomeNetwork& home,
                                              std::string* problem);
// The same for a file; a missing, unreadable or refused file (see
// ReadProviderDatabase) sets *problem.
std::vector<ApnSuggestion> FindApns(const std::string& path, const HomeNetwork& home,
                                    std::string* problem);

// One line per suggestion for lists: "internet.t-mobile (T-Mobile(Telekom):
// Dualstack ...), user t-mobile, password given, DNS 10.74.83.22".
std::string DescribeSuggestion(const ApnSuggestion& suggestion);
