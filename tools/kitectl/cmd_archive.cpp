// SPDX-License-Identifier: GPL-2.0-or-later
// sms archive: every message the program has seen, kept in the user's
// database; sms move-off: frees the card's storage into it.
#include <ctime>
#include <vector>

#include "kite/kite.h"
#include "store/archive_export.h"
#include "store/card_messages.h"
#include "tools/kitectl/command_line.h"
#include "tools/kitectl/commands.h"
#include "tools/kitectl/exit_status.h"

namespace {

// Serves the sms archive and sms move-off commands against the user's message database. Listing,
// searching and exporting each open the default database and turn a store error into a refusal.
// Listed and searched rows go through ArchivedFields and then PrintMessages. Move-off reads the
// card's joined messages and keeps all of them or only the one holding the given index. It frees
// the library's list, then hands the chosen messages to MoveOffCard with a delete callback.
Value ArchivedFields(const ArchivedMessage& message) {
    Value onCard = Value::Array();
    std::string places;
    // The card indexes go out twice: as an integer array for JSON and as comma-joined text such as
    // 3,7 for people.
    for (const int index : message.cardIndexes) {
        onCard.Push(Value::Int(index));
        places += (places.empty() ? "" : ",") + std::to_string(index);
    }
    // An empty time text becomes null rather than an empty string.
    const std::string time = UtcTimeText(message.sentAt);
    // An incomplete message gets ' [incomplete]' appended to its text, and complete is also given
    // as a bool.
    return Value::Object()
        .Add("id", "Id", Value::Int(message.id))
        .Add("direction", "Way",
             Value::Str(message.direction == MessageDirection::Sent ? "sent" : "received"))
        .Add("number", "Number", Value::Str(message.number))
        .Add("time", "Time", time.empty() ? Value::Null() : Value::Str(time))
        .Add("on_card", "", onCard)
        .Add("", "On card", Value::Str(places))
        .Add("complete", "", Value::Bool(message.complete))
        .Add("text", "Text", Value::Str(message.text + (message.complete ? "" : " [incomplete]")));
}

int PrintMessages(Context& context, const std::vector<ArchivedMessage>& messages) {
    // Text output prints 'No messages.' and stops, while JSON output still prints an empty
    // messages array.
    if (messages.empty()) context.out.Text("No messages.\n");
    if (messages.empty() && !context.out.Json()) return ExitOk;
    Value list = Value::Array();
    for (const ArchivedMessage& message : messages) list.Push(ArchivedFields(message));
    context.out.Print(Value::Object().Add("messages", "Messages", list));
    return ExitOk;
}

}  // namespace

KITECTL_CHECK(CheckSmsArchive) {
    const std::vector<std::string>& p = args.positionals;
    // With no positional the action is list. list and export take nothing more, and search takes
    // exactly one non-empty TEXT.
    const std::string action = p.empty() ? "list" : p[0];
    if (action == "list" || action == "export") {
        if (p.size() <= 1) return true;
        *error = action + " takes no further argument";
        return false;
    }
    if (action == "search") {
        if (p.size() == 2 && !p[1].empty()) return true;
        *error = "search needs the TEXT to look for";
        return false;
    }
    *error = "choose list, search TEXT or export, not '" + action + "'";
    return false;
}

KITECTL_CHECK(CheckSmsIndexIfGiven) {
    // The index is optional; when one is given, CheckSmsIndex validates it.
    return args.positionals.empty() || CheckSmsIndex(args, error);
}

KITECTL_COMMAND(RunSmsArchive) {
    const std::string action = args.positionals.empty() ? "list" : args.positionals[0];
    try {
        Database db(DefaultDatabasePath());
        MessageArchive archive(db);
        if (action == "export") {
            // Export passes Search an empty text and writes what it returns as one document, CSV
            // with --csv and JSON otherwise.
            const std::vector<ArchivedMessage> all = archive.Search("");
            context.out.Document(args.Has("--csv") ? ArchiveCsv(all) : ArchiveJson(all));
            return ExitOk;
        }
        if (action == "search") return PrintMessages(context, archive.Search(args.positionals[1]));
        // Every action other than export and search falls to the list path.
        return PrintMessages(context, archive.Newest(-1));
    } catch (const StoreError& error) {
        return context.out.Refuse(error.what(), ExitFailed);
    }
}

KITECTL_COMMAND(RunSmsMoveOff) {
    // only stays -1 when no index is given, and then every message is wanted.
    int only = -1;
    if (!args.positionals.empty()) ParseIndex(args.positionals[0], &only);
    SmsJoinedMessage* list = nullptr;
    int count = 0;
    const KtResult listed = KtListJoinedSmsMessages(&list, &count);
    if (listed < 0) return context.out.Fail("listing the messages failed", listed);
    std::vector<CardMessage> chosen;
    for (int i = 0; i < count; ++i) {
        CardMessage card = FromJoined(list[i]);
        bool wanted = only < 0;
        // A joined message can span several card indexes and is taken when any of them matches:
        // only=5 takes a message stored at 4 and 5.
        for (const int index : card.indexes) wanted = wanted || index == only;
        if (wanted) chosen.push_back(card);
    }
    // The library's list is freed once every entry has been converted, before any early return.
    KtFreeMemory(list);
    if (only >= 0 && chosen.empty()) {
        return context.out.Refuse("no stored message has index " + std::to_string(only),
                                  ExitFailed);
    }
    MoveOutcome outcome;
    try {
        Database db(DefaultDatabasePath());
        MessageArchive archive(db);
        // MoveOffCard gets deletion as a callback that reports success when KtDeleteSmsMessage
        // returns a non-negative result.
        outcome = MoveOffCard(
            archive, chosen, [](int index) { return KtDeleteSmsMessage(index) >= 0; },
            std::time(nullptr));
    } catch (const StoreError& error) {
        // A store error becomes the outcome's problem, so the moved count below is still reported.
        outcome.problem = error.what();
    }
    const std::string moved = std::to_string(outcome.moved) +
                              (outcome.moved == 1 ? " message" : " messages") +
                              " moved off the card into the archive.";
    // With a problem, the count goes out as a note before the refusal, because some messages may
    // already have left the card.
    if (!outcome.problem.empty()) {
        context.out.Note(moved);
        return context.out.Refuse(outcome.problem, ExitFailed);
    }
    context.out.Text(moved + "\n");
    // JSON output gets its own object with done and the moved count, since the text line is for
    // people.
    if (context.out.Json()) {
        context.out.Print(Value::Object()
                              .Add("done", "", Value::Bool(true))
                              .Add("moved", "", Value::Int(outcome.moved)));
    }
    return ExitOk;
}
