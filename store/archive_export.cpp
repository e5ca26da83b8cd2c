// SPDX-License-Identifier: GPL-2.0-or-later
#include "store/archive_export.h"

#include <ctime>

#include "profile/json_text.h"

namespace {

const char* DirectionName(MessageDirection direction) {
    switch (direction) {
        case MessageDirection::Received:
            return "received";
        case MessageDirection::Sent:
            return "sent";
    }
    // Reached only for a value outside both enumerators, which is then written as "received".
    return "received";
}

std::string CsvField(const std::string& text) {
    // A field is quoted only when it contains a comma, quote, CR or LF, and inner quotes are
    // doubled. For example, a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// Example: {3, 4} with ", " gives "3, 4". An empty list gives "".
std::string IndexList(const std::vector<int>& indexes, const char* separator) {
    std::string text;
    for (const int index : indexes) {
        if (!text.empty()) text += separator;
        text += std::to_string(index);
    }
    return text;
}

}  // namespace

std::string UtcTimeText(std::int64_t seconds) {
    // 0 means no time. The empty text becomes null in JSON and an empty field in CSV.
    if (seconds == 0) return "";
    const std::time_t time = static_cast<std::time_t>(seconds);
    struct tm fields;
    // gmtime_r fails when the year does not fit in struct tm, giving "" as well.
    if (gmtime_r(&time, &fields) == nullptr) return "";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &fields);
    return text;
}

std::string ArchiveJson(const std::vector<ArchivedMessage>& messages) {
    std::string out = "[";
    for (size_t i = 0; i < messages.size(); ++i) {
        const ArchivedMessage& m = messages[i];
        const std::string time = UtcTimeText(m.sentAt);
        // The first object starts on a new line without a comma. An empty archive gives "[]\n".
        out += i == 0 ? "\n" : ",\n";
        out += "  {\"id\": " + std::to_string(m.id) +
               ", \"direction\": " + JsonQuoteUtf8(DirectionName(m.direction)) +
               ", \"number\": " + JsonQuoteUtf8(m.number) +
               ", \"time\": " + (time.empty() ? "null" : JsonQuoteUtf8(time)) +
               ", \"parts\": " + std::to_string(m.partCount) +
               ", \"complete\": " + (m.complete ? "true" : "false") + ", \"on_card\": [" +
               IndexList(m.cardIndexes, ", ") + "], \"text\": " + JsonQuoteUtf8(m.text) + "}";
    }
    return out + (messages.empty() ? "]\n" : "\n]\n");
}

std::string ArchiveCsv(const std::vector<ArchivedMessage>& messages) {
    // The header and every row end in CRLF. The card indexes are joined with spaces, so "3 4"
    // needs no quoting.
    std::string out = "id,direction,number,time,parts,complete,on_card,text\r\n";
    for (const ArchivedMessage& m : messages) {
        out += std::to_string(m.id) + "," + DirectionName(m.direction) + "," + CsvField(m.number) +
               "," + UtcTimeText(m.sentAt) + "," + std::to_string(m.partCount) + "," +
               (m.complete ? "yes" : "no") + "," + CsvField(IndexList(m.cardIndexes, " ")) + "," +
               CsvField(m.text) + "\r\n";
    }
    return out;
}
