// SPDX-License-Identifier: LGPL-2.1-or-later
// Long messages: a text cut into the parts of a concatenated message, and
// stored parts joined back into whole messages.
#pragma once

#include <vector>

#include "kite/frame/kt_string.h"
#include "kite/kite_types.h"
#include "kite/sms/sms_message.h"
#include "kite/sms/sms_record.h"

// The coding a caller may leave to the library: GSM 7-bit when every
// character has an exact form in its alphabet, UCS2 otherwise.
constexpr int kSmsCodingAuto = KtSmsCodingAuto;

// The coding a text goes out in: coding itself unless it is automatic.
int ChooseSmsCoding(const char* text, int coding);

// Where a text is cut into parts (coding not automatic): the byte offset at
// which each part starts (one part when the text fits a single message: 160
// septets, 140 octets, 70 UCS2 units; otherwise parts of 153 septets, 134
// octets or 67 units, filled in order, never cutting a character, an escape
// pair or a surrogate pair), the units the whole text takes and those left
// in the last part. A character with no form in 7-bit takes nothing (it is
// left out when sent).
struct SmsTextCut {
    std::vector<std::size_t> starts;
    int units = 0;
    int left = 0;
};
SmsTextCut CutSmsText(const char* text, int coding);

// The host text of each part, as CutSmsText cuts it. More than 255 parts
// raises KtErrorInvalidArgument.
std::vector<KtString> SplitLongText(const char* text, int coding);

// One stored message as the listing reads it: its record, its whole text
// and its place in a concatenated message.
struct StoredMessage {
    SmsRecord record;
    KtString text;
    SmsConcatenation concatenation;
};

// A message the listing offers: the stored messages (one, or the parts of
// one concatenated message present, in part order) that make it up.
struct JoinedMessage {
    std::vector<int> members;  // positions in the stored list
    int partCount = 1;         // the parts the message announces
};

// Joins the parts of concatenated messages: the same sender (or recipient),
// kind, reference (its width included) and part count. Messages come out in the order of their
// first part seen; a part number seen twice, a malformed header or a single
// part stays a message of its own.
std::vector<JoinedMessage> JoinStoredMessages(const std::vector<StoredMessage>& stored);

// The joined listing as the one malloc'd block KtFreeMemory releases (null
// for an empty list); raises KtErrorOutOfMemory.
SmsJoinedMessage* BuildJoinedList(const std::vector<StoredMessage>& stored,
                                  const std::vector<JoinedMessage>& joined, int* count);
