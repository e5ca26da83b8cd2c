// SPDX-License-Identifier: GPL-2.0-or-later
// Small readers over a libxml2 tree, shared by the lookups in the
// providers' database.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string>

namespace xml {

struct DocumentFree {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
using Document = std::unique_ptr<xmlDoc, DocumentFree>;

// The document in text, or null with *why ("cannot be read as XML", ...).
// Never on the network, no messages on stderr, and no document that declares
// anything itself (entities, elements): a DOCTYPE may only name an outside
// DTD, which is never loaded. The database is data; a declared entity could
// only make its text grow.
Document ParseDocument(const std::string& text, std::string* why);

// Whether the node is an element of that name.
bool Named(const xmlNode* node, const char* name);
// The attribute's value, "" when it is absent.
std::string Attribute(const xmlNode* node, const char* name);
// The element's own text (its text and CDATA children; entity references and
// child elements give nothing) without the blanks and line breaks of the
// file's layout.
std::string Content(const xmlNode* node);
// The first child element of that name, or null.
const xmlNode* Child(const xmlNode* node, const char* name);

}  // namespace xml
