// SPDX-License-Identifier: GPL-2.0-or-later
#include "profile/provider_database.h"

#include <libxml/tree.h>

#include <algorithm>

#include "kite/frame/platform_root.h"
#include "profile/bounded_file.h"
#include "profile/xml_nodes.h"

namespace {

using xml::Attribute;
using xml::Child;
using xml::Content;
using xml::Named;

// 0 when the network-id does not name the home network, else the length of
// the network code that matched.
size_t MatchLength(const xmlNode* networkId, const HomeNetwork& home) {
    const std::string mcc = Attribute(networkId, "mcc");
    const std::string mnc = Attribute(networkId, "mnc");
    // Network codes that are not two or three digits long never match. The code is compared with
    // the start of home.rest, so rest "0112345" matches mnc "01" with 2 and mnc "011" with 3.
    if (mcc != home.mcc || mnc.size() < 2 || mnc.size() > 3) return 0;
    return home.rest.compare(0, mnc.size(), mnc) == 0 ? mnc.size() : 0;
}

bool IsDataApn(const xmlNode* apn) {
    const xmlNode* usage = Child(apn, "usage");
    // An APN without a usage element counts as data. So does any usage type other than mms and
    // wap, an empty one included.
    if (usage == nullptr) return true;
    const std::string type = Attribute(usage, "type");
    return type != "mms" && type != "wap";
}

ApnSuggestion ReadApn(const xmlNode* apn, const std::string& provider) {
    ApnSuggestion s;
    s.provider = provider;
    s.apn = Attribute(apn, "value");
    // A repeated name, username or password keeps the last one. Every dns is kept, in document
    // order.
    for (const xmlNode* c = apn->children; c != nullptr; c = c->next) {
        if (Named(c, "name")) s.name = Content(c);
        if (Named(c, "username")) s.user = Content(c);
        if (Named(c, "password")) s.password = Content(c);
        if (Named(c, "dns")) s.nameServers.push_back(Content(c));
    }
    return s;
}

// length is the longest network code that one gsm element matched, and apns are that element's
// data APNs.
struct Match {
    size_t length;
    std::vector<ApnSuggestion> apns;
};

// A provider's gsm part: its best match with the home network and its data APNs.
void ReadProvider(const xmlNode* provider, const HomeNetwork& home, std::vector<Match>* matches) {
    const xmlNode* nameNode = Child(provider, "name");
    const std::string name = nameNode ? Content(nameNode) : "";
    // Each gsm element of the provider gives its own Match, and elements that match nothing are
    // skipped.
    for (const xmlNode* gsm = provider->children; gsm != nullptr; gsm = gsm->next) {
        if (!Named(gsm, "gsm")) continue;
        size_t best = 0;
        for (const xmlNode* c = gsm->children; c != nullptr; c = c->next) {
            if (Named(c, "network-id")) best = std::max(best, MatchLength(c, home));
        }
        if (best == 0) continue;
        Match match{best, {}};
        for (const xmlNode* c = gsm->children; c != nullptr; c = c->next) {
            if (Named(c, "apn") && IsDataApn(c)) {
                ApnSuggestion s = ReadApn(c, name);
                // Entries without a value attribute are dropped.
                if (!s.apn.empty()) match.apns.push_back(s);
            }
        }
        // The Match is pushed even with no APNs, so its length still takes part in choosing the
        // best length.
        matches->push_back(match);
    }
}

// Providers are found wherever they stand: below a country as the schema
// has them, or at the top for entries without a country.
void Walk(const xmlNode* node, const HomeNetwork& home, std::vector<Match>* matches) {
    // Siblings are walked in document order, and every element other than a provider is descended
    // into. A provider's own subtree is left to ReadProvider.
    for (const xmlNode* c = node; c != nullptr; c = c->next) {
        if (Named(c, "provider")) {
            ReadProvider(c, home, matches);
        } else if (c->type == XML_ELEMENT_NODE) {
            Walk(c->children, home, matches);
        }
    }
}

}  // namespace

std::string ProviderDatabasePath() {
    return KtRooted("/usr/share/mobile-broadband-provider-info/serviceproviders.xml");
}

BoundedFile ReadProviderDatabase(const std::string& path) {
    return ReadBoundedFile(path, BoundedRules{kProviderDatabaseMaxBytes});
}

HomeNetwork HomeNetworkFrom(const std::string& digits) {
    HomeNetwork home;
    // Five digits are the fewest that hold a three-digit mcc and a two-digit mnc: "26201" gives
    // mcc "262" and rest "01".
    if (digits.size() < 5 || digits.size() > 15) return home;
    if (digits.find_first_not_of("0123456789") != std::string::npos) return home;
    home.mcc = digits.substr(0, 3);
    home.rest = digits.substr(3);
    home.valid = true;
    return home;
}

std::vector<ApnSuggestion> FindApnsInDocument(const std::string& xml, const HomeNetwork& home,
                                              std::string* problem) {
    std::vector<ApnSuggestion> found;
    // An invalid home network gives no entries, without parsing and without setting *problem.
    if (!home.valid) return found;
    std::string why;
    const xml::Document document = xml::ParseDocument(xml, &why);
    if (!document) {
        // why completes the sentence, as in "the providers' database declares entities or elements
        // of its own".
        if (problem) *problem = "the providers' database " + why;
        return found;
    }
    std::vector<Match> matches;
    Walk(xmlDocGetRootElement(document.get()), home, &matches);
    size_t best = 0;
    // Suppose one gsm element matches the home network with "011" and another with "01". Then best
    // is 3, and only the first element's APNs are kept.
    for (const Match& m : matches) best = std::max(best, m.length);
    for (const Match& m : matches) {
        if (m.length == best) found.insert(found.end(), m.apns.begin(), m.apns.end());
    }
    return found;
}

std::vector<ApnSuggestion> FindApns(const std::string& path, const HomeNetwork& home,
                                    std::string* problem) {
    const BoundedFile file = ReadProviderDatabase(path);
    // A missing file gets its own words, while every other failed read is described by
    // BoundedReadWords.
    if (file.result == BoundedRead::Missing) {
        if (problem) *problem = "no providers' database at " + path;
        return {};
    }
    if (file.result != BoundedRead::Read) {
        if (problem) {
            *problem = "the providers' database " + path + " " +
                       BoundedReadWords(file.result, kProviderDatabaseMaxBytes);
        }
        return {};
    }
    return FindApnsInDocument(file.content, home, problem);
}

std::string DescribeSuggestion(const ApnSuggestion& s) {
    std::string text = s.apn + " (" + s.provider;
    if (!s.name.empty()) text += ": " + s.name;
    text += ")";
    if (!s.user.empty()) text += ", user " + s.user;
    // The password itself never goes into the text; the text only notes that one is set.
    if (!s.password.empty()) text += ", password given";
    if (!s.nameServers.empty()) {
        text += ", DNS";
        for (const std::string& dns : s.nameServers) text += " " + dns;
    }
    return text;
}
