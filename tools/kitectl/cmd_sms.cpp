// SPDX-License-Identifier: GPL-2.0-or-later
// sms: the card's message storage and sending.
#include <langinfo.h>

#include <cstring>
#include <ctime>
#include <vector>

#include "kite/kite.h"
#include "kite/sms/pdu_encoder.h"
#include "kite/sms/sms_address.h"
#include "kite/sms/sms_record.h"
#include "kite/text/host_text.h"
#include "tools/kitectl/archive_keeping.h"
#include "tools/kitectl/command_line.h"
#include "tools/kitectl/command_support.h"
#include "tools/kitectl/commands.h"
#include "tools/kitectl/exit_status.h"
#include "tools/kitectl/message_parts.h"

namespace {

// Longest number text accepted. It is also the most bytes copied into the record's number and
// service-centre fields.
constexpr size_t kMaxNumber = 21;
// The character limit for a stored message, which is one part.
constexpr size_t kMaxText = 160;

// Turns the storage status codes 0 to 3 into words. Any other code is shown as "unknown".
const char* StorageStatusText(int status) {
    switch (status) {
        case 0:
            return "unread";
        case 1:
            return "read";
        case 2:
            return "unsent";
        case 3:
            return "sent";
        default:
            return "unknown";
    }
}

const char* KindText(int kind) {
    switch (kind) {
        case SmsKindRejected:
            return "unreadable";
        case SmsKindDeliver:
            return "received";
        case SmsKindSubmit:
            return "outgoing";
        default:
            return "other";
    }
}

const char* CodingText(int coding) {
    switch (coding) {
        case SmsCoding8bit:
            return "8bit";
        case SmsCodingUcs2:
            return "ucs2";
        default:
            return "gsm";
    }
}

// The library turns the service centre's time stamp into a time value as
// if it were local standard time; undo exactly that.
Value TimeField(std::int32_t timestamp) {
    // A time stamp of 0 or less means there is none, so the field is null.
    if (timestamp <= 0) return Value::Null();
    // tzset loads TZ so that timezone (seconds west of UTC, without daylight saving) is current.
    // For example, with timezone == -3600 the stamp is moved forward one hour, and gmtime_r then
    // prints that hour as the wall-clock time.
    tzset();
    const std::time_t local = static_cast<std::time_t>(timestamp) - timezone;
    struct tm fields;
    if (gmtime_r(&local, &fields) == nullptr) return Value::Null();
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &fields);
    return Value::Str(text);
}

Value MessageFields(const SmsRecord& record, bool full, const char* text = nullptr) {
    Value message = Value::Object();
    message.Add("index", "Index", Value::Int(record.index))
        .Add("status", "Status", Value::Str(StorageStatusText(record.status)))
        .Add("number", "Number", Value::Str(record.number))
        .Add("time", "Time", TimeField(record.timestamp));
    if (full) {
        message.Add("kind", "Kind", Value::Str(KindText(record.kind)))
            .Add("service_center", "Service centre", Value::Str(record.serviceCenter))
            .Add("class", "Class",
                 record.messageClass == 0 ? Value::Null("none")
                                          : Value::Int(record.messageClass - 1))
            .Add("coding", "Coding", Value::Str(CodingText(record.coding)));
    }
    // In the full view the text has an empty label because RunSmsRead prints it as a separate
    // paragraph. text overrides the record's field, which may hold only part of the text.
    message.Add("text", full ? "" : "Text", Value::Str(text != nullptr ? text : record.text));
    return message;
}

bool ParseNumberOption(const ParsedArgs& args, const char* option, int low, int high, int* value) {
    // An option that is absent leaves *value at its default and counts as valid. An option that is
    // present must parse and fall within low..high inclusive.
    if (!args.Has(option)) return true;
    return ParseIndex(args.Get(option), value) && *value >= low && *value <= high;
}

// A telephone number as people write it: digits, "+", blanks, brackets,
// dashes, and letters the library reads as keypad digits.
bool IsNumberText(const std::string& text) {
    // Empty, longer than kMaxNumber, or not plain text is refused at once. After that, at least
    // one digit is needed, so "+()" alone is not a number.
    if (text.empty() || text.size() > kMaxNumber || !IsPlainText(text)) return false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') return true;
    }
    return false;
}

struct OutgoingOptions {
    // Same numbering as --class. It is stored as class + 1 in the record, with -1 becoming 0.
    int messageClass = -1;  // none
    int validity = 0;
    int coding = KtSmsCodingAuto;  // GSM 7-bit when the text fits it, else UCS2
};

// One message holds so much text in its coding; more is refused, not cut.
bool FitsOneMessage(const std::string& text, int coding, std::string* error) {
    // The text is copied into a message of the chosen coding and measured by the library. used and
    // limit are counted in size.unit, whatever that coding counts in.
    SmsMessage message;
    message.coding = coding;
    CopyHostText(message.text, sizeof message.text, text.c_str());
    const SmsTextSize size = MeasureSmsText(message);
    if (size.used <= size.limit) return true;
    *error = "the text needs " + std::to_string(size.used) + " " + size.unit +
             "; one message holds at most " + std::to_string(size.limit);
    return false;
}

// --class, --validity, --coding of an outgoing message.
bool ReadOutgoingOptions(const ParsedArgs& args, OutgoingOptions* options, std::string* error) {
    // The options are checked in order --class, --validity, --coding, and the first bad one sets
    // the error.
    if (!ParseNumberOption(args, "--class", 0, 3, &options->messageClass)) {
        *error = "--class takes 0, 1, 2 or 3";
        return false;
    }
    if (!ParseNumberOption(args, "--validity", 0, 255, &options->validity)) {
        *error = "--validity takes a number from 0 to 255";
        return false;
    }
    if (!args.Has("--coding")) return true;
    // SmsCoding order, then the library's own choice.
    static const char* const kCodings[] = {"gsm", "8bit", "ucs2", "auto"};
    for (int i = 0; i < 4; ++i) {
        if (args.Get("--coding") == kCodings[i]) {
            // The position in kCodings is the coding value stored. For example, "ucs2" gives 2 and
            // "auto" gives 3.
            options->coding = i;
            return true;
        }
    }
    *error = "--coding takes auto, gsm, 8bit or ucs2";
    return false;
}

// A stored message is one part: at most 160 characters. A sent one may be
// long (the library sends it in parts). Text the locale does not allow is
// refused with the locale's character set named.
bool TextFits(bool store, const std::string& text, std::string* error) {
    if (!IsValidHostText(text.c_str())) {
        *error = std::string("the text is not valid ") + nl_langinfo(CODESET) +
                 " text (the character set of the locale); nothing was sent";
        return false;
    }
    // Counts characters, not bytes, so a stored text of 160 multi-byte characters still fits.
    const int characters = HostTextCharacters(text.c_str());
    // Only a stored message is limited here. Text being sent passes at any length.
    if (store && characters > static_cast<int>(kMaxText)) {
        *error = "the text has " + std::to_string(characters) +
                 " characters; a message holds at most 160";
        return false;
    }
    return true;
}

// The message as listed: the parts of a long message joined.
Value JoinedFields(const SmsJoinedMessage& joined) {
    // Status, number and time are taken from MessageFields so they are formatted the same as in
    // the read view.
    Value message = MessageFields(joined.record, false);
    Value indexes = Value::Array();
    for (int i = 0; i < joined.partsStored; ++i) indexes.Push(Value::Int(joined.indexes[i]));
    std::string parts = std::to_string(joined.partsStored);
    // "2" for a single part, or "2 of 3" when the message says it has more parts than are stored.
    if (joined.partCount > 1) parts += " of " + std::to_string(joined.partCount);
    Value fields = Value::Object();
    fields.Add("index", "Index", Value::Int(joined.record.index))
        .Add("indexes", "", indexes)
        .Add("parts", "Parts", Value::Str(parts))
        .Add("complete", "", Value::Bool(joined.complete != 0))
        .Add("status", "Status", message.Get("status"))
        .Add("number", "Number", message.Get("number"))
        .Add("time", "Time", message.Get("time"))
        .Add("text", "Text",
             Value::Str(std::string(joined.text) + (joined.complete ? "" : " [incomplete]")));
    return fields;
}

}  // namespace

KITECTL_CHECK(CheckSmsIndex) {
    int index = 0;
    if (ParseIndex(args.positionals[0], &index)) return true;
    *error = "INDEX is a storage index (0 or more), not '" + args.positionals[0] + "'";
    return false;
}

KITECTL_CHECK(CheckSmsSend) {
    const std::string& number = args.positionals[0];
    // The plain-text form is checked first, then the library's own view of the number.
    if (!IsNumberText(number)) {
        *error = "'" + number + "' is not a telephone number (at most 21 characters)";
        return false;
    }
    if (const char* problem = SmsNumberProblem(number.c_str(), true)) {
        *error = "'" + number + "' cannot be sent to whole: " + problem;
        return false;
    }
    // The text is optional here because it may come from standard input. It is checked with the
    // sending rules, not the storing ones.
    if (args.positionals.size() > 1 && !TextFits(false, args.positionals[1], error)) return false;
    if (args.Has("--smsc") && !IsNumberText(args.Get("--smsc"))) {
        *error = "--smsc takes a telephone number";
        return false;
    }
    OutgoingOptions options;
    return ReadOutgoingOptions(args, &options, error);
}

KITECTL_COMMAND(RunSmsList) {
    SmsJoinedMessage* list = nullptr;
    int count = 0;
    const KtResult code = KtListJoinedSmsMessages(&list, &count);
    if (code < 0) return context.out.Fail("listing the messages failed", code);
    Value messages = Value::Array();
    // Every message is turned into a Value, and the list archived, before KtFreeMemory releases
    // the list. After that it must not be read.
    for (int i = 0; i < count; ++i) messages.Push(JoinedFields(list[i]));
    ArchiveCardListing(context.out, list, count);
    KtFreeMemory(list);
    if (count == 0) context.out.Text("No messages.\n");
    // With no messages, text output shows only "No messages.", while JSON output still gets an
    // empty array.
    if (count > 0 || context.out.Json()) {
        context.out.Print(Value::Object().Add("messages", "Messages", messages));
    }
    return ExitOk;
}

KITECTL_COMMAND(RunSmsRead) {
    int index = 0;
    // CheckSmsIndex has accepted this text already, so the result is not tested.
    ParseIndex(args.positionals[0], &index);
    SmsRecord record = {};
    const KtResult code = KtReadSmsMessage(index, &record);
    if (code < 0) {
        return context.out.Fail("reading message " + std::to_string(index) + " failed", code);
    }
    // The record's field may be too small for the whole text.
    char* whole = nullptr;
    // When the whole text cannot be read, the record's own text is used instead.
    if (KtReadSmsMessageText(index, &whole) < 0) whole = nullptr;
    // The text is copied into a std::string before the buffer is freed on the next line.
    const std::string text = whole != nullptr ? whole : record.text;
    KtFreeMemory(whole);
    // People get the fields, then the text as a paragraph of its own.
    context.out.Print(MessageFields(record, true, text.c_str()));
    context.out.Text("\n" + text + "\n");
    return ExitOk;
}

// send and write: one record, two functions.
KITECTL_COMMAND(RunSmsSend) {
    // The second command word chooses the mode: "write" stores the message, and anything else
    // sends it.
    const bool store = entry.words[1] == "write";
    const std::string& number = args.positionals[0];
    const std::string text = args.positionals.size() > 1 ? args.positionals[1] : "";
    // A text from standard input is only seen now.
    std::string error;
    if (!TextFits(store, text, &error)) return context.out.Usage(entry.Name() + ": " + error);
    const std::string smsc = args.Get("--smsc");
    OutgoingOptions options;
    std::string unused;
    // CheckSmsSend has run these same options through ReadOutgoingOptions, so its error text is
    // not needed here.
    ReadOutgoingOptions(args, &options, &unused);
    SmsRecord record = {};
    record.kind = SmsKindSubmit;
    record.coding = options.coding;
    if (options.coding == KtSmsCodingAuto) {
        // The stored record needs a concrete coding, so auto becomes 7-bit when the text fits the
        // GSM alphabet, and UCS2 otherwise. The send call below is still given options.coding,
        // auto included.
        record.coding = HostTextFitsGsm(text.c_str()) ? SmsCoding7bit : SmsCodingUcs2;
    }
    // A stored message is one part: more is refused, not cut.
    if (store && !FitsOneMessage(text, record.coding, &error))
        return context.out.Usage(entry.Name() + ": " + error);
    record.messageClass = options.messageClass < 0 ? 0 : options.messageClass + 1;
    record.validityPeriod = static_cast<std::uint8_t>(options.validity);
    record.statusReportRequest = args.Has("--report") ? 1 : 0;
    number.copy(record.number, kMaxNumber);
    smsc.copy(record.serviceCenter, kMaxNumber);
    CopyHostText(record.text, sizeof record.text, text.c_str());
    if (store) {
        const KtResult code = KtWriteSmsMessage(&record);
        if (code < 0) return context.out.Fail("storing the message failed", code);
        // The index is the one the write call filled into the record.
        context.out.Text("Stored as message " + std::to_string(record.index) + ".\n");
        if (context.out.Json()) {
            context.out.Print(Value::Object().Add("index", "", Value::Int(record.index)));
        }
        return ExitOk;
    }
    int parts = 0;
    // parts is set by the library. The text is passed separately from the record's copy, which the
    // record's field may cut short.
    const KtResult code = KtSendSmsText(&record, text.c_str(), options.coding, &parts);
    if (code < 0) return context.out.Fail("sending the message failed", code);
    // Only a successful send is archived.
    ArchiveSent(context.out, number, text);
    return ReportDone(context, "Message sent to " + number +
                                   (parts > 1 ? " in " + std::to_string(parts) + " parts." : "."));
}

KITECTL_COMMAND(RunSmsSendStored) {
    int index = 0;
    ParseIndex(args.positionals[0], &index);
    const KtResult code = KtSendStoredSmsMessage(index);
    if (code < 0)
        return context.out.Fail("sending message " + std::to_string(index) + " failed", code);
    return ReportDone(context, "Message " + std::to_string(index) + " sent.");
}

// The listing says which message the index belongs to; the card itself
// answers OK for an empty place, so an index no listed message has is
// refused here.
KITECTL_COMMAND(RunSmsDelete) {
    int index = 0;
    ParseIndex(args.positionals[0], &index);
    const std::string what = "deleting message " + std::to_string(index) + " failed";
    SmsJoinedMessage* list = nullptr;
    int count = 0;
    const KtResult listed = KtListJoinedSmsMessages(&list, &count);
    if (listed < 0) return context.out.Fail(what + ": listing the messages failed", listed);
    // --part is passed on to IndexesToDelete, which decides which indexes belong with the given
    // one. The list is freed right after.
    const std::vector<int> targets = IndexesToDelete(list, count, index, args.Has("--part"));
    KtFreeMemory(list);
    if (targets.empty()) {
        return context.out.Refuse(what + ": no stored message has index " + std::to_string(index),
                                  ExitFailed);
    }
    Value deleted = Value::Array();
    std::string indexes;
    for (const int target : targets) {
        // Deletion stops at the first failure. The indexes already deleted are named first,
        // because they cannot be restored.
        const KtResult code = KtDeleteSmsMessage(target);
        if (code < 0) {
            if (!indexes.empty()) context.out.Note("Deleted before the failure: " + indexes + ".");
            return context.out.Fail("deleting message " + std::to_string(target) + " failed", code);
        }
        deleted.Push(Value::Int(target));
        indexes += (indexes.empty() ? "" : ", ") + std::to_string(target);
    }
    // The message names the index asked for. When several were deleted it lists all of them as
    // well.
    const std::string message =
        targets.size() == 1
            ? "Message " + std::to_string(index) + " deleted."
            : "Message " + std::to_string(index) + " deleted with every part: " + indexes + ".";
    context.out.Text(message + "\n");
    if (context.out.Json()) {
        context.out.Print(Value::Object()
                              .Add("done", "", Value::Bool(true))
                              .Add("message", "", Value::Str(message))
                              .Add("deleted", "", deleted));
    }
    return ExitOk;
}

KITECTL_COMMAND(RunSmsStorage) {
    int used = 0, total = 0;
    // Total first, as the library defines it (the parameter names in
    // kite.h say otherwise).
    const KtResult code = KtGetSmsStorageState(&total, &used);
    if (code < 0) return context.out.Fail("reading the message storage failed", code);
    context.out.Print(Value::Object()
                          .Add("used", "Used", Value::Int(used))
                          .Add("total", "Total", Value::Int(total)));
    return ExitOk;
}

KITECTL_COMMAND(RunSmsServiceCenter) {
    // Zeroed so that the text is terminated however much the call writes.
    char number[64] = {};
    const KtResult code = KtGetSmsServiceCenter(number, sizeof number);
    if (code < 0) return context.out.Fail("reading the service centre failed", code);
    context.out.Print(Value::Object().Add("service_center", "Service centre", Value::Str(number)));
    return ExitOk;
}
