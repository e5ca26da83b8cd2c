// SPDX-License-Identifier: GPL-2.0-or-later
// The columns a text takes on a terminal, for tables that line up whatever
// the language. Bytes are no measure: "Grüße €" is 10 bytes of UTF-8 but 7
// columns, and in ISO 8859-15 the same 7 characters are 7 bytes.
#pragma once

#include <cstddef>
#include <string>

// The text's width in the character set of the process locale (LC_CTYPE):
// wcwidth of each character in a multibyte locale such as UTF-8, one column
// a byte in a single-byte locale. A byte that begins no valid character,
// and a character the locale calls unprintable, count one column each (a
// terminal shows a stand-in), and the count goes on after them.
size_t DisplayWidth(const std::string& text);

// The text followed by blanks up to width columns; unchanged when it is as
// wide already.
std::string PadToWidth(const std::string& text, size_t width);
