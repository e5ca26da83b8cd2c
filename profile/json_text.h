// SPDX-License-Identifier: GPL-2.0-or-later
// One JSON string from UTF-8 text, for every JSON document the programs
// write (kitectl's output, the archive's export).
#pragma once

#include <string>

// The text in quotes with JSON's escapes. Beyond what JSON requires, DEL
// and the C1 controls (U+0080 to U+009F) are escaped too: valid as they
// are, but a terminal showing the document would act on them.
std::string JsonQuoteUtf8(const std::string& utf8);
