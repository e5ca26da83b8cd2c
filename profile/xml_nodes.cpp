// SPDX-License-Identifier: GPL-2.0-or-later
#include "profile/xml_nodes.h"

#include <libxml/parser.h>

#include <climits>

namespace xml {

Document ParseDocument(const std::string& text, std::string* why) {
    // xmlReadMemory takes an int length, so longer texts are refused with the words of a parse
    // failure.
    if (text.size() > static_cast<size_t>(INT_MAX)) {
        *why = "cannot be read as XML";
        return nullptr;
    }
    // Without XML_PARSE_NOENT and XML_PARSE_DTDLOAD: references stay
    // references and no outside DTD is read.
    Document document(xmlReadMemory(text.data(), static_cast<int>(text.size()), "document.xml",
                                    nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    // The NOERROR and NOWARNING options keep libxml2's messages off stderr, and a failed parse
    // gives null.
    if (!document) {
        *why = "cannot be read as XML";
        return nullptr;
    }
    // intSubset holds the DOCTYPE's own declarations. A DOCTYPE that only names an outside DTD
    // leaves them all empty, and the document is kept.
    const xmlDtd* own = document->intSubset;
    if (own != nullptr && (own->children != nullptr || own->entities != nullptr ||
                           own->elements != nullptr || own->attributes != nullptr)) {
        *why = "declares entities or elements of its own";
        return nullptr;
    }
    return document;
}

bool Named(const xmlNode* node, const char* name) {
    // Text, comment and other non-element nodes never match.
    return node->type == XML_ELEMENT_NODE &&
           xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

std::string Attribute(const xmlNode* node, const char* name) {
    // xmlGetProp returns a copy that the caller frees with xmlFree, which is why the value is
    // copied into a string first.
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (value == nullptr) return "";
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

std::string Content(const xmlNode* node) {
    // xmlNodeGetContent would expand entity references, whatever the
    // parser's options were.
    std::string text;
    // Only direct children count, so text inside a child element is left out.
    for (const xmlNode* c = node->children; c != nullptr; c = c->next) {
        if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) &&
            c->content != nullptr) {
            text += reinterpret_cast<const char*>(c->content);
        }
    }
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    // Trims the layout's blanks at both ends: "\n  *100#\n" gives "*100#". All-blank text gives
    // "".
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

const xmlNode* Child(const xmlNode* node, const char* name) {
    for (const xmlNode* c = node->children; c != nullptr; c = c->next) {
        // The first match in document order wins.
        if (Named(c, name)) return c;
    }
    return nullptr;
}

}  // namespace xml
