// SPDX-License-Identifier: GPL-2.0-or-later
#include "profile/suggestion_network.h"

SuggestionNetwork ChooseSuggestionNetwork(const CodeReader& readImsi,
                                          const CodeReader& readRegisteredCode) {
    SuggestionNetwork chosen;
    std::string text;
    // An IMSI that can be read and holds 5 to 15 digits decides. Otherwise the registered network
    // is asked.
    if (readImsi(&text)) {
        chosen.network = HomeNetworkFrom(text);
        if (chosen.network.valid) {
            chosen.source = NetworkSource::Sim;
            return chosen;
        }
    }
    text.clear();
    // A registered network's code is MCC and MNC alone: 5 or 6 digits.
    if (!readRegisteredCode(&text) || text.size() > 6) return SuggestionNetwork{};
    chosen.network = HomeNetworkFrom(text);
    chosen.source = chosen.network.valid ? NetworkSource::Registered : NetworkSource::None;
    return chosen;
}

std::string NetworkLabel(const SuggestionNetwork& chosen) {
    const HomeNetwork& network = chosen.network;
    if (!network.valid) return "";
    // A registered code is shown whole. An IMSI's rest is cut to two digits, so "262011234567890"
    // reads "262-01".
    const size_t mncDigits = chosen.source == NetworkSource::Registered ? network.rest.size() : 2;
    return network.mcc + "-" + network.rest.substr(0, mncDigits);
}
