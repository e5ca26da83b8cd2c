// SPDX-License-Identifier: GPL-2.0-or-later
// Small readers over a libxml2 tree, shared by the lookups in the
// providers' database.
#pragma once

#include <libxml/tree.h>

#include <string>

namespace xml {

// Whether the node is an element of that name.
bool Named(const xmlNode* node, const char* name);
// The attribute's value, "" when it is absent.
std::string Attribute(const xmlNode* node, const char* name);
// The element's text without the blanks and line breaks of the file's layout.
std::string Content(const xmlNode* node);
// The first child element of that name, or null.
const xmlNode* Child(const xmlNode* node, const char* name);

}  // namespace xml
