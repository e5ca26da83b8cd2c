// SPDX-License-Identifier: GPL-2.0-or-later
#include "profile/provider_database.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "kite/frame/platform_root.h"
#include "profile/xml_nodes.h"

namespace {

using xml::Attribute;
using xml::Child;
using xml::Content;
using xml::Named;

// The real file is about 400 KiB; anything far beyond is not this database.
constexpr std::streamsize kMaxDocumentBytes = 16 * 1024 * 1024;

// 0 when the network-id does not name the home network, else the length of
// the network code that matched.
size_t MatchLength(const xmlNode* networkId, const HomeNetwork& home) {
    const std::string mcc = Attribute(networkId, "mcc");
    const std::string mnc = Attribute(networkId, "mnc");
    if (mcc != home.mcc || mnc.size() < 2 || mnc.size() > 3) return 0;
    return home.rest.compare(0, mnc.size(), mnc) == 0 ? mnc.size() : 0;
}

bool IsDataApn(const xmlNode* apn) {
    const xmlNode* usage = Child(apn, "usage");
    if (usage == nullptr) return true;
    const std::string type = Attribute(usage, "type");
    return type != "mms" && type != "wap";
}

ApnSuggestion ReadApn(const xmlNode* apn, const std::string& provider) {
    ApnSuggestion s;
    s.provider = provider;
    s.apn = Attribute(apn, "value");
    for (const xmlNode* c = apn->children; c != nullptr; c = c->next) {
        if (Named(c, "name")) s.name = Content(c);
        if (Named(c, "username")) s.user = Content(c);
        if (Named(c, "password")) s.password = Content(c);
        if (Named(c, "dns")) s.nameServers.push_back(Content(c));
    }
    return s;
}

struct Match {
    size_t length;
    std::vector<ApnSuggestion> apns;
};

// A provider's gsm part: its best match with the home network and its data APNs.
void ReadProvider(const xmlNode* provider, const HomeNetwork& home, std::vector<Match>* matches) {
    const xmlNode* nameNode = Child(provider, "name");
    const std::string name = nameNode ? Content(nameNode) : "";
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
                if (!s.apn.empty()) match.apns.push_back(s);
            }
        }
        matches->push_back(match);
    }
}

// Providers are found wherever they stand: below a country as the schema
// has them, or at the top for entries without a country.
void Walk(const xmlNode* node, const HomeNetwork& home, std::vector<Match>* matches) {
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

HomeNetwork HomeNetworkFrom(const std::string& digits) {
    HomeNetwork home;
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
    if (!home.valid) return found;
    // No network access, no entity expansion, no messages on stderr.
    xmlDoc* document =
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "providers.xml", nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (document == nullptr) {
        if (problem) *problem = "the providers' database cannot be read as XML";
        return found;
    }
    std::vector<Match> matches;
    Walk(xmlDocGetRootElement(document), home, &matches);
    xmlFreeDoc(document);
    size_t best = 0;
    for (const Match& m : matches) best = std::max(best, m.length);
    for (const Match& m : matches) {
        if (m.length == best) found.insert(found.end(), m.apns.begin(), m.apns.end());
    }
    return found;
}

std::vector<ApnSuggestion> FindApns(const std::string& path, const HomeNetwork& home,
                                    std::string* problem) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (problem) *problem = "no providers' database at " + path;
        return {};
    }
    std::ostringstream text;
    char chunk[65536];
    std::streamsize total = 0;
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        total += file.gcount();
        if (total > kMaxDocumentBytes) {
            if (problem) *problem = "the providers' database is too large";
            return {};
        }
        text.write(chunk, file.gcount());
    }
    return FindApnsInDocument(text.str(), home, problem);
}

std::string DescribeSuggestion(const ApnSuggestion& s) {
    std::string text = s.apn + " (" + s.provider;
    if (!s.name.empty()) text += ": " + s.name;
    text += ")";
    if (!s.user.empty()) text += ", user " + s.user;
    if (!s.password.empty()) text += ", password given";
    if (!s.nameServers.empty()) {
        text += ", DNS";
        for (const std::string& dns : s.nameServers) text += " " + dns;
    }
    return text;
}
