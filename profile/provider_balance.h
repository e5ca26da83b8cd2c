// SPDX-License-Identifier: GPL-2.0-or-later
// The balance code of a network from the mobile-broadband provider
// database (serviceproviders.xml): the <balance-check><ussd> of the
// provider that lists the network's <network-id mcc= mnc=>. No window code.
#pragma once

#include <string>

// The code ("*100#"), or "" when the file cannot be read or is refused (the
// rules of ReadProviderDatabase and xml::ParseDocument), the network is not
// listed or its provider gives no balance code. Reads a file: callers with a
// window run it off the window's thread.
std::string BalanceCheckCode(const std::string& databasePath, const std::string& mcc,
                             const std::string& mnc);

// The same for the home network of a SIM, read from its IMSI: the country
// code is its first three digits, the network code the next two or three
// (the database decides which network exists).
std::string BalanceCheckCodeForImsi(const std::string& databasePath, const std::string& imsi);
