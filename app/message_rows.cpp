// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/message_rows.h"

#include <climits>
#include <cstring>
#include <ctime>

#include "kite/text/host_text.h"

namespace {

constexpr int kListStart = 60;  // characters of the text the list shows

// Wraps a single record as a whole message. The text stops at the first NUL, or fills the field
// when there is none. An unstored record gets no index.
JoinedSms OnePart(const SmsRecord& record) {
    JoinedSms message;
    message.record = record;
    message.text.assign(record.text, strnlen(record.text, sizeof record.text));
    if (record.stored) message.indexes.push_back(record.index);
    return message;
}

wxString PartsThere(const JoinedSms& message) {
    return wxString::Format("%d of %d parts", static_cast<int>(message.indexes.size()),
                            message.partCount);
}

}  // namespace

// Any result other than KtErrorNotSupported is returned as it is, success or failure. In the
// fallback the list is rebuilt from whatever parts came back, even when ListSmsMessages failed.
KtResult ReadStoredMessages(AppLibrary& library, std::vector<JoinedSms>* messages) {
    const KtResult joined = library.ListJoinedSmsMessages(messages);
    if (joined != KtErrorNotSupported) return joined;
    std::vector<SmsRecord> parts;
    const KtResult result = library.ListSmsMessages(&parts);
    messages->clear();
    for (const SmsRecord& part : parts) messages->push_back(OnePart(part));
    return result;
}

JoinedSms DeliveredMessage(const std::string& number, const std::string& text) {
    SmsRecord record;
    // Zeroing leaves the timestamp at 0, so the message sorts as newest and shows no time. It also
    // leaves the record unstored, so it gets no index.
    std::memset(&record, 0, sizeof record);
    record.kind = SmsKindDeliver;
    CopyHostText(record.number, sizeof record.number, number.c_str());
    CopyHostText(record.text, sizeof record.text, text.c_str());
    JoinedSms message = OnePart(record);
    // The full text replaces the copy in the record, whose fixed field may cut it short.
    message.text = text;
    return message;
}

bool Newer(const JoinedSms& a, const JoinedSms& b) {
    // A missing time (0 or less) becomes LLONG_MAX. A message with time 0 therefore comes before
    // one stamped 1000, and two timeless messages fall back to the index.
    const long long ta = a.record.timestamp > 0 ? a.record.timestamp : LLONG_MAX;
    const long long tb = b.record.timestamp > 0 ? b.record.timestamp : LLONG_MAX;
    if (ta != tb) return ta > tb;
    return a.record.index > b.record.index;
}

// The card index is left out, and fields compare only up to their size, so unterminated fields
// still compare.
bool SameRecord(const SmsRecord& a, const SmsRecord& b) {
    return a.kind == b.kind && a.timestamp == b.timestamp &&
           std::strncmp(a.number, b.number, sizeof a.number) == 0 &&
           std::strncmp(a.text, b.text, sizeof a.text) == 0;
}

// Unlike SameRecord, this also compares the whole text, the list of part indexes and the part
// count.
bool SameMessage(const JoinedSms& a, const JoinedSms& b) {
    return a.record.kind == b.record.kind && a.record.timestamp == b.record.timestamp &&
           std::strncmp(a.record.number, b.record.number, sizeof a.record.number) == 0 &&
           a.text == b.text && a.indexes == b.indexes && a.partCount == b.partCount;
}

wxString RowWho(const JoinedSms& message) {
    const wxString who = FromLibraryText(message.record.number);
    return message.record.kind == SmsKindSubmit ? "To " + who : who;
}

// The library turns the service centre's time stamp into a time value as
// if it were local standard time; undo exactly that.
wxString RowTime(const JoinedSms& message) {
    const std::int32_t timestamp = message.record.timestamp;
    if (timestamp <= 0) return "";
    // tzset fills timezone, the offset of standard time in seconds west of UTC. Daylight saving is
    // ignored on purpose, to match the library.
    tzset();
    // Take UTC+1 (timezone -3600): a message stamped 12:00 was stored as 11:00 UTC, and adding
    // 3600 back lets gmtime show 12:00.
    const std::time_t local = static_cast<std::time_t>(timestamp) - timezone;
    struct tm fields;
    if (gmtime_r(&local, &fields) == nullptr) return "";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &fields);
    return text;
}

wxString RowText(const JoinedSms& message) {
    wxString start = FromLibraryText(message.text.c_str());
    start.Replace("\n", " ");
    // Newlines are replaced before the length is counted. A 61-character text shows its first 60
    // characters followed by "...".
    if (start.length() > kListStart) start = start.Left(kListStart) + "...";
    // For example, a message with two of its three parts on the card shows "(2 of 3 parts) " in
    // front of its text.
    if (!message.complete) start = "(" + PartsThere(message) + ") " + start;
    return start;
}

wxString FullText(const JoinedSms& message) {
    wxString text = FromLibraryText(message.text.c_str());
    if (!message.complete) {
        text += "\n\n(Incomplete: " + PartsThere(message) + " are on the card.)";
    }
    return text;
}
