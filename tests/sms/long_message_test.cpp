// SPDX-License-Identifier: GPL-2.0-or-later
// Long messages: the split into parts, the concatenation header both ways
// (checked against gammu), the joining of stored parts, and the whole round
// trip through the simulated card in a UTF-8 locale.
#include "kite/sms/long_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gammu_oracle.h"
#include "kite/sms/pdu_decoder.h"
#include "kite/sms/pdu_encoder.h"
#include "sms_operations_card.h"
#include "support/installed_dependency.h"
#include "support/locale_guard.h"

namespace {

using sms_test::Outgoing;

// Joins piece the given number of times; a count of zero or less gives an empty string.
std::string Repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// 400 characters with a euro sign among them.
const std::string kLong400 = Repeat("abcdefghi ", 20) + "Price: 5€ " + Repeat("jklmnopqr ", 19);

// Runs each test under the UTF-8 locale. The guard is a member so that it lives for the whole test
// body.
class Utf8Text : public ::testing::Test {
  protected:
    void SetUp() override {
        guard_ = std::make_unique<LocaleGuard>(kUtf8Locale);
        REQUIRE_LOCALE(*guard_, kUtf8Locale);
    }
    std::unique_ptr<LocaleGuard> guard_;
};

TEST_F(Utf8Text, TheCodingAndThePartsFollowTheText) {
    struct Case {
        std::string text;
        int coding;  // asked for
        int chosen;
        std::vector<int> partCharacters;
    };
    // With a concatenation header a 7-bit part holds 153 septets, so 161 'a' give 153 + 8. After
    // 152 'a' a "€" needs two septets, 153 and 154, so it moves whole into the second part, giving
    // 152 + 9. Split UCS2 parts hold 67 characters, so 71 "ж" give 67 + 4 and 160 "€" give 67 + 67
    // + 26.
    const Case cases[] = {
        {"Grüße €", kSmsCodingAuto, SmsCoding7bit, {7}},
        {std::string(160, 'a'), kSmsCodingAuto, SmsCoding7bit, {160}},
        {std::string(161, 'a'), kSmsCodingAuto, SmsCoding7bit, {153, 8}},
        // An escape pair is never split: the 153rd septet would be its ESC.
        {std::string(152, 'a') + "€" + std::string(8, 'b'),
         kSmsCodingAuto,
         SmsCoding7bit,
         {152, 9}},
        {Repeat("ж", 70), kSmsCodingAuto, SmsCodingUcs2, {70}},
        {Repeat("ж", 71), kSmsCodingAuto, SmsCodingUcs2, {67, 4}},
        {Repeat("€", 160), SmsCodingUcs2, SmsCodingUcs2, {67, 67, 26}},
        {kLong400, kSmsCodingAuto, SmsCoding7bit, {153, 152, 95}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        // With kSmsCodingAuto the text decides. "Grüße €" stays 7-bit because each of its
        // characters has a GSM 7-bit form, while any "ж" forces UCS2. The UCS2 request for the
        // euro signs is kept as asked.
        const int chosen = ChooseSmsCoding(c.text.c_str(), c.coding);
        EXPECT_EQ(chosen, c.chosen);
        const std::vector<KtString> parts = SplitLongText(c.text.c_str(), chosen);
        std::vector<int> characters;
        std::string joined;
        for (const KtString& part : parts) {
            // Counts characters rather than bytes, so a UTF-8 "€" counts once. kLong400 gives 153,
            // 152 and 95 because its euro sign lies in the second part and takes two of that
            // part's 153 septets.
            characters.push_back(HostTextCharacters(part.CStr()));
            joined += part.CStr();
        }
        EXPECT_EQ(characters, c.partCharacters);
        // The parts must join back into the original text byte for byte, so the split neither
        // drops nor inserts anything.
        EXPECT_EQ(joined, c.text);
    }
}

// The PDU of one part as the sending path builds it.
std::string PartPdu(const char* text, int coding, int reference, int count, int part) {
    SmsMessage message;
    message.number = "+491711234567";
    message.coding = coding;
    message.concatenation.reference = reference;
    message.concatenation.count = count;
    message.concatenation.part = part;
    CopyHostText(message.text, sizeof message.text, text);
    int length = 0;
    // Only the hex string is used; the length that EncodeSubmit reports is ignored.
    return EncodeSubmit(message, &length).CStr();
}

// Halves the hex digits and subtracts the service-centre field, which is its length octet plus
// that many octets: a PDU starting "07" loses 8 octets, one starting "00" loses 1.
int TpduLength(const std::string& pdu) {
    return static_cast<int>(pdu.size()) / 2 - (std::stoi(pdu.substr(0, 2), nullptr, 16) + 1);
}

TEST_F(Utf8Text, PartsCarryTheHeaderGammuReadsAndTheDecoderReadsBack) {
    struct Case {
        int coding;
        std::string text;
    };
    // The 7-bit text is 145 septets plus three escape pairs, 151 in all, so it fits one part
    // beside the header. The UCS2 text is 8 × 8 + 1 = 65 characters, within 67.
    const Case cases[] = {
        {SmsCoding7bit, std::string(145, 'x') + "€{}"},
        {SmsCodingUcs2, Repeat("Grüße € ", 8) + "ж"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coding);
        // Part 2 of 3 under reference 0x2A. Gammu must read this as header 05 00 03 2A 03 02:
        // header length 5, element 00 of length 3, then reference, count and part.
        const std::string pdu = PartPdu(c.text.c_str(), c.coding, 0x2A, 3, 2);
        const SmsMessage back = DecodePdu(pdu.c_str(), TpduLength(pdu));
        EXPECT_EQ(back.kind, SmsKindSubmit);
        EXPECT_EQ(back.concatenation.reference, 0x2A);
        EXPECT_EQ(back.concatenation.count, 3);
        EXPECT_EQ(back.concatenation.part, 2);
        EXPECT_EQ(back.concatenation.malformed, 0);
        EXPECT_EQ(std::string(back.text), c.text);
    }
    // The outside reading, after the decoder's checks so that those run
    // wherever gammu is missing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coding);
        const std::string pdu = PartPdu(c.text.c_str(), c.coding, 0x2A, 3, 2);
        // The oracle decodes the same PDU independently. Its "text" field is the hex of the UTF-8
        // text, hence the comparison through Hex.
        const OracleRun gammu = RunGammuOracle({"decode", pdu});
        KITE_REQUIRE_INSTALLED(gammu.available, "python3-gammu");
        EXPECT_EQ(gammu.fields.at("udh"), "0500032A0302");
        EXPECT_EQ(gammu.fields.at("text"), Hex(c.text));
    }
}

TEST_F(Utf8Text, AHeaderGammuWritesIsReadInBothReferenceForms) {
    struct Case {
        const char* udh;
        int reference;
        int sixteenBit;
    };
    // The first header is element 00 with the 8-bit reference C7. The second is element 08, of
    // length 4, with the 16-bit reference 1234. Both say part 1 of 2. The space in the second
    // string is only there for reading and is removed before use.
    for (const Case& c : {Case{"050003C70201", 0xC7, 0}, Case{"0608041234 0201", 0x1234, 1}}) {
        std::string udh = c.udh;
        udh.erase(std::remove(udh.begin(), udh.end(), ' '), udh.end());
        for (const char* coding : {"7bit", "ucs2"}) {
            SCOPED_TRACE(udh + " " + coding);
            const OracleRun gammu = RunGammuOracle(
                {"encode", "+491710760000", "+4917", coding, "-1", "0", Hex("Grüße €"), udh});
            KITE_REQUIRE_INSTALLED(gammu.available, "python3-gammu");
            // The PDU is the first line of the oracle's output.
            const std::string pdu = gammu.output.substr(0, gammu.output.find('\n'));
            const SmsMessage m = DecodePdu(pdu.c_str(), TpduLength(pdu));
            EXPECT_EQ(m.concatenation.reference, c.reference);
            EXPECT_EQ(m.concatenation.sixteenBitReference, c.sixteenBit);
            EXPECT_EQ(m.concatenation.count, 2);
            EXPECT_EQ(m.concatenation.part, 1);
            EXPECT_STREQ(m.text, "Grüße €");
        }
    }
}

// ---- Bad headers ------------------------------------------------------------------

TEST(ConcatenationHeader, BrokenHeadersAreFlaggedAndDecodedAsFarAsSound) {
    // SMS-SUBMIT to +4917, UCS2 (DCS 08), then UDL and the user data.
    const std::string start = "00410005914971F70008";
    struct Case {
        const char* what;
        const char* userData;  // UDL onwards
        int concatenationMalformed;
        int malformed;
        const char* text;
    };
    // The text is UCS2 "0041 0042", that is "AB". A count of 2 with part 0 or part 3, a count of
    // 0, or element 00 announcing 2 octets instead of 3 flag only the concatenation element. A UDL
    // of 4 under a 6-octet header flags the whole message and leaves no text. A UDL of 11 (6
    // header + 5 text octets) flags the odd length yet still yields "AB".
    const Case cases[] = {
        {"part 0",
         "0A050003070200"
         "00410042",
         1, 0, "AB"},
        {"part above the count",
         "0A050003070203"
         "00410042",
         1, 0, "AB"},
        {"a count of 0",
         "0A050003070000"
         "00410042",
         1, 0, "AB"},
        {"a wrong element length",
         "0904000207020041"
         "0042",
         1, 0, "AB"},
        {"a header longer than the user data", "04050003070201", 0, 1, ""},
        {"an odd UCS2 length", "0B05000307020100410042", 0, 1, "AB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string pdu = start + c.userData;
        const SmsMessage m = DecodePdu(pdu.c_str(), TpduLength(pdu));
        EXPECT_EQ(m.concatenation.malformed, c.concatenationMalformed);
        EXPECT_EQ(m.malformed, c.malformed);
        EXPECT_STREQ(m.text, c.text);
    }
}

// ---- Joining ----------------------------------------------------------------------

StoredMessage Part(int index, const char* number, int reference, int count, int part,
                   const char* text, int sixteenBit = 0) {
    StoredMessage m;
    // Zeroing the record leaves every unset field 0 and supplies the terminator that strncpy,
    // copying at most size-1 bytes, may leave out.
    std::memset(&m.record, 0, sizeof m.record);
    m.record.index = index;
    m.record.kind = SmsKindDeliver;
    std::strncpy(m.record.number, number, sizeof m.record.number - 1);
    m.text = text;
    m.concatenation.reference = reference;
    m.concatenation.count = count;
    m.concatenation.part = part;
    m.concatenation.sixteenBitReference = sixteenBit;
    return m;
}

TEST(JoinStoredMessages, PartsOutOfOrderMissingAndInterleaved) {
    // Parts join only when sender, reference and reference width all agree. A part number already
    // seen in a message starts a new message instead.
    const std::vector<StoredMessage> stored = {
        Part(0, "+4917", 5, 3, 3, "C"),
        Part(1, "+4917", 9, 2, 1, "x"),
        Part(2, "+4917", 5, 3, 1, "A"),
        Part(3, "+4918", 5, 3, 2, "other sender"),
        Part(4, "+4917", 9, 2, 2, "y"),
        Part(5, "+4917", 5, 3, 2, "B"),
        Part(6, "+4917", 0, 0, 0, "plain"),
        Part(7, "+4917", 9, 2, 2, "y again"),
        // The same reference in an 8-bit and a 16-bit element: two messages.
        Part(8, "+4917", 7, 2, 1, "8-bit 7", 0),
        Part(9, "+4917", 7, 2, 2, "16-bit 7", 1),
    };
    const std::vector<JoinedMessage> joined = JoinStoredMessages(stored);
    int count = 0;
    SmsJoinedMessage* list = BuildJoinedList(stored, joined, &count);
    // Seven messages: ABC, xy, the other sender, the plain one, the repeated part, and the two
    // references that differ only in width.
    ASSERT_EQ(count, 7);
    struct Expected {
        const char* text;
        std::vector<int> indexes;
        int partCount;
        int complete;
    };
    // Messages come out in the order of their first stored part, each with its indexes in part
    // order: "ABC" lists card indexes 2, 5, 0 for parts 1, 2, 3. A lone part keeps the count from
    // its header and is incomplete. A message without a header counts as one complete part.
    const Expected expected[] = {
        {"ABC", {2, 5, 0}, 3, 1},
        {"xy", {1, 4}, 2, 1},
        {"other sender", {3}, 3, 0},
        {"plain", {6}, 1, 1},
        {"y again", {7}, 2, 0},  // a part seen twice starts a message of
                                 // its own
        {"8-bit 7", {8}, 2, 0},
        {"16-bit 7", {9}, 2, 0},
    };
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(expected[i].text);
        EXPECT_STREQ(list[i].text, expected[i].text);
        EXPECT_STREQ(list[i].record.text, expected[i].text);
        EXPECT_EQ(std::vector<int>(list[i].indexes, list[i].indexes + list[i].partsStored),
                  expected[i].indexes);
        EXPECT_EQ(list[i].partCount, expected[i].partCount);
        EXPECT_EQ(list[i].complete, expected[i].complete);
    }
    std::free(list);
}

// ---- Through the simulated card -----------------------------------------------------

class LongMessageCard : public sms_test::SmsCard {
  protected:
    // The card's own setup runs first, then the locale switch, then Ready().
    // ASSERT_NO_FATAL_FAILURE ends the setup if Ready fails.
    void SetUp() override {
        SmsCard::SetUp();
        guard_ = std::make_unique<LocaleGuard>(kUtf8Locale);
        REQUIRE_LOCALE(*guard_, kUtf8Locale);
        ASSERT_NO_FATAL_FAILURE(Ready());
    }
    std::unique_ptr<LocaleGuard> guard_;
};

TEST_F(LongMessageCard, SentPartsStoredInAnyOrderListAsOneMessage) {
    struct Case {
        std::string text;
        int coding;
        int parts;
    };
    // "Grüße €" fits one 7-bit part, and kLong400 needs 3 as in the split test. The third text is
    // 20 × 10 = 200 characters containing "ж", so in UCS2 at 67 per part it gives 67 + 67 + 66.
    const Case cases[] = {
        {"Grüße €", SmsCoding7bit, 1},
        {kLong400, SmsCoding7bit, 3},
        {Repeat("Grüße € ж ", 20), SmsCodingUcs2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        // Both lists are emptied for each case, so the sent count and the single listed message
        // belong to this case alone.
        sim.Edit([](cardsim::CardState& s) {
            s.sms.sent.clear();
            s.sms.messages.clear();
        });
        SmsRecord envelope = Outgoing("+49 171 1234567", "");
        int parts = 0;
        ASSERT_EQ(KtSendSmsText(&envelope, c.text.c_str(), KtSmsCodingAuto, &parts), 0);
        EXPECT_EQ(parts, c.parts);
        const std::vector<std::string> sent = sim.Snapshot().sms.sent;
        ASSERT_EQ(static_cast<int>(sent.size()), c.parts);
        // Stored last part first.
        for (int i = 0; i < c.parts; ++i) Store(10 + c.parts - i, 3, sent[i]);
        SmsJoinedMessage* list = nullptr;
        int count = 0;
        ASSERT_EQ(KtListJoinedSmsMessages(&list, &count), 0);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(std::string(list[0].text), c.text);
        EXPECT_EQ(list[0].record.coding, c.coding);
        EXPECT_EQ(list[0].complete, 1);
        EXPECT_EQ(list[0].partsStored, c.parts);
        for (int i = 0; i < list[0].partsStored; ++i) {
            // Indexes come back in part order, not storage order: 13, 12, 11 for three parts.
            EXPECT_EQ(list[0].indexes[i], 10 + c.parts - i);
            ASSERT_EQ(KtDeleteSmsMessage(list[0].indexes[i]), 0);
        }
        KtFreeMemory(list);
        EXPECT_TRUE(sim.Snapshot().sms.messages.empty()) << "delete removed every part";
    }
}

TEST_F(LongMessageCard, AMissingPartListsAsIncompleteAndTwoMessagesStayApart) {
    SmsRecord envelope = Outgoing("+4917", "");
    ASSERT_EQ(KtSendSmsText(&envelope, kLong400.c_str(), KtSmsCodingAuto, nullptr), 0);
    const std::string second = Repeat("ж", 100);
    ASSERT_EQ(KtSendSmsText(&envelope, second.c_str(), KtSmsCodingAuto, nullptr), 0);
    const std::vector<std::string> sent = sim.Snapshot().sms.sent;
    // kLong400 takes 3 parts, and 100 "ж" in UCS2 take 67 + 33 = 2, five in all.
    ASSERT_EQ(sent.size(), 5u);
    // Interleaved, and the first message's middle part left out.
    const int order[] = {3, 0, 4, 2};
    // Indexes 1 to 4 receive, in turn, the second message's part 1, the first message's part 1,
    // the second message's part 2 and the first message's part 3.
    for (int i = 0; i < 4; ++i) Store(i + 1, 3, sent[order[i]]);
    SmsJoinedMessage* list = nullptr;
    int count = 0;
    ASSERT_EQ(KtListJoinedSmsMessages(&list, &count), 0);
    // The second message is listed first because its first stored part sits at index 1.
    ASSERT_EQ(count, 2);
    EXPECT_EQ(std::string(list[0].text), second);
    EXPECT_EQ(list[0].complete, 1);
    EXPECT_EQ(list[1].complete, 0);
    EXPECT_EQ(list[1].partCount, 3);
    EXPECT_EQ(list[1].partsStored, 2);
    // Its first part (153 characters) and its last (95), as
    // TheCodingAndThePartsFollowTheText cuts the text.
    const std::string first = Repeat("abcdefghi ", 15) + "abc";
    const std::string last = "opqr " + Repeat("jklmnopqr ", 9);
    // The missing middle is not padded: the two stored parts are simply concatenated, 153 + 95 =
    // 248 characters.
    EXPECT_EQ(std::string(list[1].text), first + last);
    KtFreeMemory(list);
}

TEST_F(LongMessageCard, ReadingTheWholeTextOfOneMessage) {
    SmsRecord envelope = Outgoing("+4917", "");
    const std::string euros = Repeat("€", 70);
    ASSERT_EQ(KtSendSmsText(&envelope, euros.c_str(), KtSmsCodingAuto, nullptr), 0);
    Store(4, 3, sim.Snapshot().sms.sent.at(0));
    char* text = nullptr;
    // KtReadSmsMessageText hands back the whole text in memory that the caller releases with
    // KtFreeMemory.
    ASSERT_EQ(KtReadSmsMessageText(4, &text), 0);
    EXPECT_EQ(std::string(text), euros);
    KtFreeMemory(text);
    // The record's field holds the 53 that fit whole.
    SmsRecord read;
    ASSERT_EQ(KtReadSmsMessage(4, &read), 0);
    // The 53 euro signs are 53 × 3 = 159 UTF-8 bytes.
    EXPECT_EQ(std::string(read.text), Repeat("€", 53));
}

TEST_F(LongMessageCard, TextNotValidInTheLocaleIsRefusedAndNothingSent) {
    SmsRecord envelope = Outgoing("+4917", "");
    // "Gr\xFC\xDF" is not valid UTF-8, because 0xDF cannot follow the lead byte 0xFC. Both send
    // paths refuse it before any command reaches the card.
    EXPECT_EQ(KtSendSmsText(&envelope, "Gr\xFC\xDF", KtSmsCodingAuto, nullptr),
              KtErrorInvalidArgument);
    SmsRecord record = Outgoing("+4917", "Gr\xFC\xDF");
    EXPECT_EQ(KtSendSmsMessage(&record), KtErrorInvalidArgument);
    EXPECT_TRUE(sim.Snapshot().sms.sent.empty());
    EXPECT_TRUE(MessageCommands().empty());
}

}  // namespace
