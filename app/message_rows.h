// SPDX-License-Identifier: GPL-2.0-or-later
// The messages window's rows: the card's messages read whole (the parts of
// a concatenated message joined into one) where the library can, one a part
// where it cannot; their order; and the texts a row and the full-text box
// show. No controls.
#pragma once

#include <wx/string.h>

#include <vector>

#include "app/app_library.h"

// The stored messages, unsorted.
KtResult ReadStoredMessages(AppLibrary& library, std::vector<JoinedSms>* messages);

// A message the card delivered without storing it.
JoinedSms DeliveredMessage(const std::string& number, const std::string& text);

// Newest first: messages without a time (written or sent here) count as
// the newest, and equal times go by the card's index, the later first.
bool Newer(const JoinedSms& a, const JoinedSms& b);

// The same message as shown: sender or recipient, kind, time, the whole
// text and the parts' places.
bool SameMessage(const JoinedSms& a, const JoinedSms& b);
// The same stored part, as far as one record tells.
bool SameRecord(const SmsRecord& a, const SmsRecord& b);

// The list's columns: who, when, the start of the text on one line (an
// incomplete message says how many of its parts are there).
wxString RowWho(const JoinedSms& message);
wxString RowTime(const JoinedSms& message);
wxString RowText(const JoinedSms& message);
// The full-text box: the whole text, and a note under it while parts are
// missing.
wxString FullText(const JoinedSms& message);
