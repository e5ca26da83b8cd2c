// SPDX-License-Identifier: GPL-2.0-or-later
// What the message commands see goes into the archive as well. The archive
// failing (a damaged file, a full disk) is a note; the command itself goes on.
#pragma once

#include <string>

#include "kite/kite_types.h"
#include "tools/kitectl/output.h"

void ArchiveCardListing(Output& out, const SmsJoinedMessage* list, int count);
void ArchiveSent(Output& out, const std::string& number, const std::string& text);
