// SPDX-License-Identifier: GPL-2.0-or-later
#include "profile/provider_balance.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "profile/xml_nodes.h"

namespace {

using xml::Attribute;
using xml::Content;
using xml::Named;

// <gsm><network-id mcc= mnc=/>...</gsm>
bool ListsNetwork(const xmlNode* gsm, const std::string& mcc, const std::string& mnc) {
    for (const xmlNode* n = gsm->children; n != nullptr; n = n->next) {
        if (Named(n, "network-id") && Attribute(n, "mcc") == mcc && Attribute(n, "mnc") == mnc) {
            return true;
        }
    }
    return false;
}

// <gsm>...<balance-check><ussd>CODE</ussd></balance-check></gsm>
std::string BalanceCode(const xmlNode* gsm) {
    for (const xmlNode* n = gsm->children; n != nullptr; n = n->next) {
        if (!Named(n, "balance-check")) continue;
        for (const xmlNode* u = n->children; u != nullptr; u = u->next) {
            if (Named(u, "ussd")) return Content(u);
        }
    }
    return "";
}

// <serviceproviders><country><provider><gsm>
std::string Search(const xmlNode* root, const std::string& mcc, const std::string& mnc) {
    for (const xmlNode* country = root->children; country; country = country->next) {
        if (!Named(country, "country")) continue;
        for (const xmlNode* provider = country->children; provider; provider = provider->next) {
            if (!Named(provider, "provider")) continue;
            for (const xmlNode* gsm = provider->children; gsm; gsm = gsm->next) {
                if (Named(gsm, "gsm") && ListsNetwork(gsm, mcc, mnc)) return BalanceCode(gsm);
            }
        }
    }
    return "";
}

}  // namespace

std::string BalanceCheckCode(const std::string& databasePath, const std::string& mcc,
                             const std::string& mnc) {
    if (mcc.empty() || mnc.empty()) return "";
    // No network access, no entity expansion, no messages on stderr: the
    // file is data, and a broken one simply gives no code.
    xmlDoc* document = xmlReadFile(databasePath.c_str(), nullptr,
                                   XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (document == nullptr) return "";
    std::string code;
    const xmlNode* root = xmlDocGetRootElement(document);
    if (root != nullptr && Named(root, "serviceproviders")) code = Search(root, mcc, mnc);
    xmlFreeDoc(document);
    return code;
}

std::string BalanceCheckCodeForImsi(const std::string& databasePath, const std::string& imsi) {
    if (imsi.size() < 6 || imsi.find_first_not_of("0123456789") != std::string::npos) return "";
    const std::string mcc = imsi.substr(0, 3);
    std::string code = BalanceCheckCode(databasePath, mcc, imsi.substr(3, 2));
    if (code.empty()) code = BalanceCheckCode(databasePath, mcc, imsi.substr(3, 3));
    return code;
}
