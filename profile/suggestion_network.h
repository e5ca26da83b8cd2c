// SPDX-License-Identifier: GPL-2.0-or-later
// Which network the APN suggestion looks up. The providers' database keys
// its entries by country and network code, which an IMSI begins with: the
// SIM's home network. A SIM that does not give its IMSI (locked, or the card
// answers an error) still leaves the network the card is registered with,
// whose code the card writes as digits; that code is the key then. While
// roaming it names the visited network rather than the home one, which
// still beats no suggestion: the user picks from the list either way.
#pragma once

#include <functional>
#include <string>

#include "profile/provider_database.h"

enum class NetworkSource {
    None,        // neither could be read as a code
    Sim,         // the IMSI's home network
    Registered,  // the network the card is registered with
};

struct SuggestionNetwork {
    HomeNetwork network;  // not valid with NetworkSource::None
    NetworkSource source = NetworkSource::None;
};

// Each reader fills *text and returns true, or returns false when the card
// could not give it. The registered network is asked for only when the
// IMSI is unreadable or no code.
using CodeReader = std::function<bool(std::string* text)>;
SuggestionNetwork ChooseSuggestionNetwork(const CodeReader& readImsi,
                                          const CodeReader& readRegisteredCode);

// "001-01" for a registered network's code; "262-01" for an IMSI, whose
// network code is shown with two digits (the database decides between two
// and three).
std::string NetworkLabel(const SuggestionNetwork& chosen);
