// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/sms/long_message.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <tuple>

#include "kite/frame/result.h"
#include "kite/text/gsm_charset.h"
#include "kite/text/host_text.h"

namespace {

// A part count travels in one octet of the concatenation header, so 255 parts is the most a
// message can announce.
constexpr int kMaxParts = 255;

struct Capacity {
    int single;  // units in a message of its own
    int part;    // units in a part of a concatenated message
};

// Septets, octets or UCS2 units, by coding; a part loses six header octets.
Capacity CapacityOf(int coding) {
    // A part's 6 header octets leave 134 octets: that is 67 UCS2 units, or 153 septets (134 × 8 /
    // 7 rounded down).
    if (coding == SmsCoding8bit) return {140, 134};
    if (coding == SmsCodingUcs2) return {70, 67};
    return {160, 153};
}

// The units one host character takes in the coding.
int UnitsOf(const HostChar& c, int coding) {
    if (coding == SmsCoding8bit) return c.bytes;
    // A code point above 0xFFFF goes out as a surrogate pair, which is two units; an invalid host
    // character still counts as one.
    if (coding == SmsCodingUcs2) return c.valid && c.unicode > 0xFFFF ? 2 : 1;
    if (!c.valid) return 0;
    int extension = 0;
    if (UnicodeToGsm(c.unicode, &extension) < 0) return 0;  // left out when sent
    // An extension character takes two septets: its escape and its code.
    return extension ? 2 : 1;
}

}  // namespace

int ChooseSmsCoding(const char* text, int coding) {
    if (coding != kSmsCodingAuto) return coding;
    return HostTextFitsGsm(text) ? SmsCoding7bit : SmsCodingUcs2;
}

SmsTextCut CutSmsText(const char* text, int coding) {
    SmsTextCut cut;
    if (text == nullptr) text = "";
    const std::size_t length = std::strlen(text);
    const Capacity capacity = CapacityOf(coding);
    cut.starts.push_back(0);
    // There are two passes: the first totals the units to decide between one message and parts,
    // and the second places the cuts.
    for (std::size_t at = 0; at < length;) {
        const HostChar c = NextHostChar(text + at, length - at);
        cut.units += UnitsOf(c, coding);
        at += c.bytes;
    }
    // Example in 7-bit: 161 septets miss the single capacity of 160, so the second pass cuts 153 +
    // 8, and left is 153 - 8 = 145.
    if (cut.units <= capacity.single) {
        cut.left = capacity.single - cut.units;
        return cut;
    }
    // Filled in order; a character that does not fit starts the next part.
    int units = 0;
    for (std::size_t at = 0; at < length;) {
        const HostChar c = NextHostChar(text + at, length - at);
        const int n = UnitsOf(c, coding);
        // A two-unit character with one unit left moves whole to the next part, so a part may end
        // a unit short; a zero-unit character never starts a part. Starts fall only on character
        // offsets.
        if (units + n > capacity.part) {
            cut.starts.push_back(at);
            units = 0;
        }
        units += n;
        at += c.bytes;
    }
    cut.left = capacity.part - units;
    return cut;
}

std::vector<KtString> SplitLongText(const char* text, int coding) {
    if (text == nullptr) text = "";
    const SmsTextCut cut = CutSmsText(text, coding);
    if (static_cast<int>(cut.starts.size()) > kMaxParts) KtThrow(KtErrorInvalidArgument);
    const std::size_t length = std::strlen(text);
    std::vector<KtString> parts;
    for (std::size_t i = 0; i < cut.starts.size(); ++i) {
        const std::size_t end = i + 1 < cut.starts.size() ? cut.starts[i + 1] : length;
        parts.emplace_back(text + cut.starts[i], static_cast<int>(end - cut.starts[i]));
    }
    return parts;
}

std::vector<JoinedMessage> JoinStoredMessages(const std::vector<StoredMessage>& stored) {
    // An 8-bit and a 16-bit reference of the same value belong to two
    // messages: the width is part of the reference.
    using Key = std::tuple<std::string, int, int, int, int>;  // number, kind, width, reference,
                                                              // count
    std::vector<JoinedMessage> joined;
    std::map<Key, std::size_t> open;  // key -> position in joined
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const StoredMessage& message = stored[i];
        const SmsConcatenation& c = message.concatenation;
        // A single part or a malformed header is never entered in open, so nothing can join it and
        // its partCount stays 1.
        if (c.count < 2 || c.malformed) {
            JoinedMessage single;
            single.members.push_back(static_cast<int>(i));
            joined.push_back(single);
            continue;
        }
        const Key key{message.record.number, message.record.kind, c.sixteenBitReference,
                      c.reference, c.count};
        auto found = open.find(key);
        if (found != open.end()) {
            JoinedMessage& target = joined[found->second];
            // Parts in part order; a part number seen twice starts over.
            bool duplicate = false;
            auto place = target.members.begin();
            // Finds the first member whose part is not below the new one; inserting before it
            // keeps the parts in ascending order. With parts 1 and 3 held, part 2 lands between
            // them, while a second part 3 is a duplicate.
            for (; place != target.members.end(); ++place) {
                const int part = stored[*place].concatenation.part;
                if (part == c.part) duplicate = true;
                if (part >= c.part) break;
            }
            if (!duplicate) {
                target.members.insert(place, static_cast<int>(i));
                continue;
            }
        }
        // The first part seen under a key, or a duplicate, opens a new message; open[key] is
        // overwritten, so later parts join the newest message with that key.
        JoinedMessage first;
        first.members.push_back(static_cast<int>(i));
        first.partCount = c.count;
        open[key] = joined.size();
        joined.push_back(first);
    }
    return joined;
}

SmsJoinedMessage* BuildJoinedList(const std::vector<StoredMessage>& stored,
                                  const std::vector<JoinedMessage>& joined, int* count) {
    *count = 0;
    if (joined.empty()) return nullptr;
    // Records first, then every index array, then every text.
    std::size_t size = joined.size() * sizeof(SmsJoinedMessage);
    for (const JoinedMessage& message : joined) {
        size += message.members.size() * sizeof(std::int32_t);
        for (const int member : message.members) size += stored[member].text.Length();
        size += 1;
    }
    char* block = static_cast<char*>(std::malloc(size));
    if (block == nullptr) KtThrow(KtErrorOutOfMemory);
    auto* records = reinterpret_cast<SmsJoinedMessage*>(block);
    char* free = block + joined.size() * sizeof(SmsJoinedMessage);
    for (std::size_t i = 0; i < joined.size(); ++i) {
        const JoinedMessage& message = joined[i];
        SmsJoinedMessage& out = records[i];
        // The first member holds the lowest part number present, and its record and reference
        // stand for the whole message; singles get reference 0 and, with partCount 1, count as
        // complete.
        const StoredMessage& first = stored[message.members.front()];
        out.record = first.record;
        out.partCount = message.partCount;
        out.partsStored = static_cast<std::int32_t>(message.members.size());
        out.complete = out.partsStored == out.partCount;
        out.reference = message.partCount > 1 ? first.concatenation.reference : 0;
        auto* indexes = reinterpret_cast<std::int32_t*>(free);
        for (std::size_t m = 0; m < message.members.size(); ++m) {
            indexes[m] = stored[message.members[m]].record.index;
        }
        out.indexes = indexes;
        free += message.members.size() * sizeof(std::int32_t);
    }
    // Texts go after every index array, since free has already passed all of them; each message's
    // parts are copied in member order and terminated once.
    for (std::size_t i = 0; i < joined.size(); ++i) {
        char* text = free;
        for (const int member : joined[i].members) {
            const KtString& part = stored[member].text;
            std::memcpy(free, part.CStr(), part.Length());
            free += part.Length();
        }
        *free++ = '\0';
        records[i].text = text;
        // The record's own text field gets a copy cut to its fixed size at a character boundary,
        // while text keeps the whole joined message.
        CopyHostText(records[i].record.text, sizeof records[i].record.text, text);
    }
    *count = static_cast<int>(joined.size());
    return records;
}
