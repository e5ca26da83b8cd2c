// SPDX-License-Identifier: GPL-2.0-or-later
#include "profile/provider_balance.h"

#include <libxml/tree.h>

#include "profile/provider_database.h"
#include "profile/xml_nodes.h"

namespace {

using xml::Attribute;
using xml::Content;
using xml::Named;

// <gsm><network-id mcc= mnc=/>...</gsm>
bool ListsNetwork(const xmlNode* gsm, const std::string& mcc, const std::string& mnc) {
    for (const xmlNode* n = gsm->children; n != nullptr; n = n->next) {
        // Codes compare as exact strings, so an mnc of "1" does not match an entry written "01". A
        // missing attribute reads as "" and cannot match the non-empty codes the callers pass.
        if (Named(n, "network-id") && Attribute(n, "mcc") == mcc && Attribute(n, "mnc") == mnc) {
            return true;
        }
    }
    return false;
}

// <gsm>...<balance-check><ussd>CODE</ussd></balance-check></gsm>
std::string BalanceCode(const xmlNode* gsm) {
    for (const xmlNode* n = gsm->children; n != nullptr; n = n->next) {
        // A balance-check element without a ussd child is passed over. The first ussd found in
        // document order gives the code, trimmed by Content.
        if (!Named(n, "balance-check")) continue;
        for (const xmlNode* u = n->children; u != nullptr; u = u->next) {
            if (Named(u, "ussd")) return Content(u);
        }
    }
    return "";
}

// <serviceproviders><country><provider><gsm>
std::string Search(const xmlNode* root, const std::string& mcc, const std::string& mnc) {
    // Only providers inside a country element directly under the root are searched here.
    for (const xmlNode* country = root->children; country; country = country->next) {
        if (!Named(country, "country")) continue;
        for (const xmlNode* provider = country->children; provider; provider = provider->next) {
            if (!Named(provider, "provider")) continue;
            for (const xmlNode* gsm = provider->children; gsm; gsm = gsm->next) {
                // The first gsm element in document order that lists the network decides. Its code
                // is returned even when empty, and later providers are not looked at.
                if (Named(gsm, "gsm") && ListsNetwork(gsm, mcc, mnc)) return BalanceCode(gsm);
            }
        }
    }
    return "";
}

// The database as a tree, or null when it cannot be read or is refused (a
// broken file simply gives no code).
xml::Document ReadDatabase(const std::string& databasePath) {
    const BoundedFile file = ReadProviderDatabase(databasePath);
    // Any outcome of the bounded read but Read gives null, and the reason is not kept.
    if (file.result != BoundedRead::Read) return nullptr;
    std::string why;
    xml::Document document = xml::ParseDocument(file.content, &why);
    if (!document) return nullptr;
    const xmlNode* root = xmlDocGetRootElement(document.get());
    // Checking the root here lets both callers hand it straight to Search.
    if (root == nullptr || !Named(root, "serviceproviders")) return nullptr;
    return document;
}

}  // namespace

std::string BalanceCheckCode(const std::string& databasePath, const std::string& mcc,
                             const std::string& mnc) {
    // Empty codes return before the file is read.
    if (mcc.empty() || mnc.empty()) return "";
    const xml::Document document = ReadDatabase(databasePath);
    if (!document) return "";
    return Search(xmlDocGetRootElement(document.get()), mcc, mnc);
}

std::string BalanceCheckCodeForImsi(const std::string& databasePath, const std::string& imsi) {
    // At least six digits are needed so that both a two-digit and a three-digit network code can
    // be cut. For "262011234567890" the mcc is "262", and "01" is tried before "011".
    if (imsi.size() < 6 || imsi.find_first_not_of("0123456789") != std::string::npos) return "";
    const xml::Document document = ReadDatabase(databasePath);
    if (!document) return "";
    const xmlNode* root = xmlDocGetRootElement(document.get());
    const std::string mcc = imsi.substr(0, 3);
    std::string code = Search(root, mcc, imsi.substr(3, 2));
    // The three-digit code is tried only when the two-digit one gives nothing, so a listed
    // two-digit network wins. The document is parsed once for both tries.
    if (code.empty()) code = Search(root, mcc, imsi.substr(3, 3));
    return code;
}
