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

// The text with every character a terminal would act on instead of showing
// replaced by one blank: the C0 controls and DEL (line feed and tab kept
// when keepLayout is set) and the C1 controls (0x9B is CSI to a terminal in
// 8-bit mode, 0x85 a new line). In a single-byte locale those are the bytes
// 0x80 to 0x9F; in UTF-8 (and in the plain C locale, whose text is taken as
// UTF-8 as everywhere else in kitectl) the characters U+0080 to U+009F and
// every byte of a broken sequence, which some terminals read as a C1
// control. A blank takes the column the character would have taken.
std::string BlankTerminalControls(const std::string& text, bool keepLayout);

// The text followed by blanks up to width columns; unchanged when it is as
// wide already.
std::string PadToWidth(const std::string& text, size_t width);
