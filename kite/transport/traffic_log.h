// SPDX-License-Identifier: LGPL-2.1-or-later
// Log lines that show port traffic.
#pragma once

// Logs the bytes at info level, 64 to a line, each as two lower-case hex
// digits and a blank after the label. Does nothing for a null pointer or a
// count outside 1..65535.
void KtLogHex(const char* data, int count, const char* label);

// Logs "Kt: Modem write: [%s]" at info level with every character between
// double quotes shown as "X", for commands that carry a PIN or password.
void KtLogMaskedCommand(const char* text);
