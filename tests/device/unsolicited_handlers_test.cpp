// SPDX-License-Identifier: GPL-2.0-or-later
// The unsolicited handlers fed answer lines directly, against the device of
// an open simulated card (so that notifications reach the recorder).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kite/communicator/card_info.h"
#include "kite/device/device.h"
#include "kite/device/device_types.h"
#include "kite/device/unsolicited.h"
#include "kite/device/unsolicited_table.h"
#include "kite/kite.h"
#include "kite/transport/line.h"
#include "support/library_fixture.h"
#include "support/log_capture.h"
#include "support/test_seam.h"

namespace {

using GSM::Device;

// Everything a handler may change, for "changes nothing" comparisons.
struct StateSnapshot {
    // Each field holds a getter's value at the time of the snapshot; operator== compares every one
    // of them, the caller number included.
    int cs, ps, edge, voice, technology, rssi, ber, wcdma, pdp;
    std::string caller;

    static StateSnapshot Of(Device& device) {
        StateSnapshot s{};
        s.cs = device.GetCircuitSwitchedState();
        s.ps = device.GetPacketSwitchedState();
        s.edge = device.GetEdgeState();
        s.voice = device.GetVoiceState();
        s.technology = device.GetAccessTechnology();
        device.GetSignalQuality(&s.rssi, &s.ber);
        s.wcdma = device.GetWcdmaSignalQuality();
        s.pdp = device.pdpContextActive.load();
        char caller[32];
        // The buffer size is passed along, so the copy stays within the 32 bytes.
        device.CopyCallerNumber(caller, sizeof caller);
        s.caller = caller;
        return s;
    }
    bool operator==(const StateSnapshot& o) const {
        return cs == o.cs && ps == o.ps && edge == o.edge && voice == o.voice &&
               technology == o.technology && rssi == o.rssi && ber == o.ber && wcdma == o.wcdma &&
               pdp == o.pdp && caller == o.caller;
    }
};

// Every test starts with the card found and an empty recorder, so each expectation sees only what
// its own lines cause.
class UnsolicitedHandlers : public LibraryWithCard {
  protected:
    void SetUp() override {
        LibraryWithCard::SetUp();
        ASSERT_TRUE(PlugAndWaitFound());
        Settle();
    }

    // Lets the notifications of what happened so far arrive, then forgets them
    // (a USSD message's record is the receiver's to release).
    void Settle() {
        ASSERT_TRUE(DeliverPendingNotifications());
        for (const RecordedEvent& e : notifications.Events()) {
            // The data of a USSD notification is a record the receiver must free with
            // KtFreeMemory; clearing the recorder without freeing it would leak the record.
            if (e.event == EventUssdReceived) KtFreeMemory(reinterpret_cast<void*>(e.data));
        }
        notifications.Clear();
    }

    // Runs the line through the handler of its type, as the receiver thread
    // does; returns the code a handler raised, or 0.
    static KtResult Feed(const std::string& text) {
        GSM::AnswerLine line(text.c_str());
        // A line that matches no prefix yields a negative type; the expectation fails, but the
        // handler is still called with that type.
        const int type = GSM::MatchUnsolicitedPrefix(text.c_str(), static_cast<int>(text.size()));
        EXPECT_GE(type, 0) << text << " is not an unsolicited line";
        // Handlers refuse a line by throwing a KtResult. Catching it turns the refusal into the
        // return value the tests compare, for example KtErrorUnexpectedAnswer for "+CREG: x".
        try {
            GSM::Unsolicited::HandleUnsolicited(GSM::TheDevice(), line, type);
        } catch (KtResult code) {
            return code;
        }
        return 0;
    }

    // Every event the library posted so far (and those its queued work
    // posted in turn), without the delivery markers.
    std::vector<int> EventsAfterAWhile() {
        EXPECT_TRUE(DeliverPendingNotifications());
        std::vector<int> events;
        for (const int event : notifications.EventNumbers()) {
            // Delivery markers are dropped, so callers compare against real notifications only,
            // and an empty vector means that nothing was posted.
            if (event != kDeliveryMarker) events.push_back(event);
        }
        return events;
    }

    // A card whose facts detection never reports.
    static void UseCard(int cardType, int platform) {
        // Edits the card record the library reads, setting the card type and platform for rows
        // that depend on them.
        ChangeTestCard([cardType, platform](PwCardInfo& record) {
            record.cardType = cardType;
            record.platform = platform;
        });
    }

    // A voice-capable card in the given voice state.
    void GivenVoice(int voiceState, bool circuitRegistered) {
        // Voice support and the circuit state come first, then NotReady is set as the common
        // starting point before the requested state.
        device.SetVoiceSupported(1);
        device.SetCircuitSwitchedState(circuitRegistered ? GSM::Registered : GSM::NotRegistered);
        device.SetVoiceState(GSM::VoiceNotReady);
        // Disconnected is entered while registered, because an ended call without registration
        // falls back to NotReady (see the BUSY rows). Registration is then dropped again if the
        // row asks for an unregistered line.
        if (voiceState == GSM::VoiceDisconnected) {
            device.SetCircuitSwitchedState(GSM::Registered);
            device.SetVoiceState(GSM::VoiceDisconnected);
            if (!circuitRegistered) device.SetCircuitSwitchedState(GSM::NotRegistered);
        } else {
            device.SetVoiceState(voiceState);
        }
        // Confirms that the setters reached the requested state; otherwise the row would start
        // from the wrong state.
        ASSERT_EQ(device.GetVoiceState(), voiceState);
    }

    Device& device = GSM::TheDevice();
};

}  // namespace

TEST_F(UnsolicitedHandlers, EachHandlerLogsItsNameFirst) {
    struct Row {
        const char* line;
        const char* name;
    };
    const Row rows[] = {
        {"+CLIP: \"1\",129", "cClip"},
        {"BUSY", "cBusy"},
        {"NO CARRIER", "cNoCarrier"},
        {"+CREG: 0", "cCircuitSwitchedRegistration"},
        {"+CGREG: 0", "cPacketSwitchedRegistration"},
        {"+CMTI: \"SM\",1", "cNewMessage"},
        {"_OSIGQ: 1,1", "cSignalQuality"},
        {"_OEANT: 1", "cWcdmaSignalQuality"},
        {"+CDS: 5;", "cStatusReport"},
        {"+CMT: ,5;", "cNewMessage0"},
        {"_OSSYSI: 1", "cAccessTechnology"},
        {"_OCTI: 0", "cCellType"},
        {"_OGACT: 2,0", "cPdpContextChange"},
        {"*MCSQ: 1,1", "cBcmSignalQuality"},
        {"*MRINFO: 0,0", "cBcmRadioTechnology"},
        {"+CUSD: 2", "cUssd"},
    };
    for (const Row& row : rows) {
        // A fresh capture for each row, so that only this row's log lines are searched.
        LogCapture log;
        Feed(row.line);
        // Work the handler posted may log from the Communicator meanwhile;
        // the receiver's own lines start with the handler's name.
        std::string first;
        // The first line that carries the receiver prefix counts as the handler's first line;
        // lines logged by posted work lack that prefix and are skipped.
        for (const std::string& line : log.Lines()) {
            if (line.find("Kt: Unsolicited::") != std::string::npos) {
                first = line;
                break;
            }
        }
        EXPECT_NE(first.find(std::string("Kt: Unsolicited::") + row.name), std::string::npos)
            << row.line << " logged first: " << first;
        // Settling between rows frees the record of the "+CUSD: 2" row and clears events before
        // the next row.
        Settle();
    }
}

TEST_F(UnsolicitedHandlers, IgnoredCodesOnlyLogTheirLine) {
    const StateSnapshot before = StateSnapshot::Of(device);
    for (const char* line : {"RING", "+COLP: \"1\",129", "+CCWA: \"1\",129,1", "_OGCVI: 1",
                             "+STC: 1", "*MRDY: 1", "*MTZ: 1", "*MTLBR: x"}) {
        LogCapture log;
        EXPECT_EQ(Feed(line), 0) << line;
        // Exactly one log line per ignored code. After all the lines, no snapshot field has
        // changed and no event has been posted.
        EXPECT_EQ(log.Lines().size(), 1u) << line;
        EXPECT_TRUE(log.Contains("Kt: Ignored the unsupported unsolicited input...")) << line;
    }
    EXPECT_TRUE(StateSnapshot::Of(device) == before);
    EXPECT_TRUE(EventsAfterAWhile().empty());
}

// With one number, that number is the state; with two, the second is taken, so "+CREG: 1,5" stores
// the same state as "+CREG: 5".
TEST_F(UnsolicitedHandlers, CircuitRegistrationTakesTheLastOfOneOrTwoNumbers) {
    struct Row {
        const char* line;
        KtResult raised;
        int state;
    };
    const Row rows[] = {
        {"+CREG: 5", 0, GSM::RegisteredRoaming},
        {"+CREG: 1,5", 0, GSM::RegisteredRoaming},
        {"+CREG:2", 0, GSM::Registering},
        {"+CREG: 7", 0, 7},  // stored as the card said
        // The long form's location fields: the second number is missing.
        {"+CREG: 5,\"00C3\",\"1234\"", KtErrorUnexpectedAnswer, GSM::NotRegistered},
        {"+CREG:", KtErrorUnexpectedAnswer, GSM::NotRegistered},
        {"+CREG: x", KtErrorUnexpectedAnswer, GSM::NotRegistered},
    };
    for (const Row& row : rows) {
        // Resetting to NotRegistered before each row lets a refused line show as state unchanged.
        device.SetCircuitSwitchedState(GSM::NotRegistered);
        EXPECT_EQ(Feed(row.line), row.raised) << row.line;
        EXPECT_EQ(device.GetCircuitSwitchedState(), row.state) << row.line;
    }
    // The circuit-switched state has no notification of its own.
    EXPECT_TRUE(EventsAfterAWhile().empty());
}

// Only idle states follow registration: NotReady becomes Disconnected on 1 or 5, and Disconnected
// becomes NotReady on 0 or 2. Ringing, Connected and Dialing stay as they are.
TEST_F(UnsolicitedHandlers, VoiceFollowsCircuitRegistrationOnlyWhenIdle) {
    struct Row {
        int before;
        const char* line;
        int after;
    };
    const Row rows[] = {
        {GSM::VoiceNotReady, "+CREG: 1", GSM::VoiceDisconnected},
        {GSM::VoiceNotReady, "+CREG: 1,5", GSM::VoiceDisconnected},
        {GSM::VoiceDisconnected, "+CREG: 0", GSM::VoiceNotReady},
        {GSM::VoiceDisconnected, "+CREG: 2", GSM::VoiceNotReady},
        {GSM::VoiceRinging, "+CREG: 0", GSM::VoiceRinging},
        {GSM::VoiceConnected, "+CREG: 0", GSM::VoiceConnected},
        {GSM::VoiceDialing, "+CREG: 1", GSM::VoiceDialing},
    };
    for (const Row& row : rows) {
        // Only rows that start Disconnected are given a registered line; the others start
        // unregistered.
        GivenVoice(row.before, row.before == GSM::VoiceDisconnected);
        EXPECT_EQ(Feed(row.line), 0);
        EXPECT_EQ(device.GetVoiceState(), row.after) << row.line << " from " << row.before;
    }
}

TEST_F(UnsolicitedHandlers, CallerNumberRingsAnIdleLineOnly) {
    struct Row {
        int before;
        const char* line;
        int after;
        const char* caller;
        bool unknownLogged;
    };
    const Row rows[] = {
        {GSM::VoiceConnected, "+CLIP: \"+4912345\",145", GSM::VoiceConnected, "previous", false},
        {GSM::VoiceRinging, "+CLIP: \"+4912345\",145", GSM::VoiceRinging, "previous", false},
        {GSM::VoiceDisconnected, "+CLIP: \"\",128", GSM::VoiceRinging, "", false},
        {GSM::VoiceDisconnected, "+CLIP: \"+4912345\",145", GSM::VoiceRinging, "+4912345", false},
        {GSM::VoiceDisconnected, "+CLIP: \"0301234\",129", GSM::VoiceRinging, "0301234", false},
        {GSM::VoiceDisconnected, "+CLIP: \"Anonymous\",128", GSM::VoiceRinging, "", true},
    };
    for (const Row& row : rows) {
        GivenVoice(row.before, true);
        // Presetting "previous" shows whether the handler wrote the number: with the line busy
        // (Connected or Ringing), the number stays untouched.
        device.SetCallerNumber("previous");
        LogCapture log;
        EXPECT_EQ(Feed(row.line), 0);
        EXPECT_EQ(device.GetVoiceState(), row.after) << row.line;
        char caller[32];
        device.CopyCallerNumber(caller, sizeof caller);
        EXPECT_STREQ(caller, row.caller) << row.line;
        // A quoted empty number clears the caller silently, while "Anonymous" also clears it but
        // logs that the number is unknown.
        EXPECT_EQ(log.Contains("Kt: Caller's phone number is unknown"), row.unknownLogged);
    }
}

TEST_F(UnsolicitedHandlers, BusyAndNoCarrierEndACall) {
    struct Row {
        int before;
        bool circuitRegistered;
        const char* line;
        int after;
    };
    const Row rows[] = {
        {GSM::VoiceDialing, true, "BUSY", GSM::VoiceDisconnected},
        {GSM::VoiceRinging, true, "NO CARRIER", GSM::VoiceDisconnected},
        {GSM::VoiceConnected, true, "NO CARRIER", GSM::VoiceDisconnected},
        // Without registration an ended call cannot be followed by another.
        {GSM::VoiceConnected, false, "BUSY", GSM::VoiceNotReady},
        {GSM::VoiceNotReady, false, "NO CARRIER", GSM::VoiceNotReady},
        {GSM::VoiceDisconnected, true, "BUSY", GSM::VoiceDisconnected},
    };
    // An ended call becomes Disconnected while registered and NotReady otherwise; a line already
    // idle stays as it was.
    for (const Row& row : rows) {
        GivenVoice(row.before, row.circuitRegistered);
        EXPECT_EQ(Feed(row.line), 0);
        EXPECT_EQ(device.GetVoiceState(), row.after) << row.line << " from " << row.before;
    }
}

TEST_F(UnsolicitedHandlers, PacketRegistrationIsAppliedByTheCommunicator) {
    // Of the two numbers, the second is the state. The handler itself does not apply it, so the
    // test waits for the Communicator to set Registered and post the notification.
    EXPECT_EQ(Feed("+CGREG: 2,1"), 0);
    ASSERT_TRUE(WaitUntil([&] { return device.GetPacketSwitchedState() == GSM::Registered; },
                          std::chrono::milliseconds(1000)));
    ASSERT_TRUE(notifications.WaitForEvents(1, std::chrono::milliseconds(1000)));
    std::vector<int> events = EventsAfterAWhile();
    EXPECT_NE(std::find(events.begin(), events.end(), EventPacketSwitchedState), events.end());
    // A quoted second field is refused.
    EXPECT_EQ(Feed("+CGREG: 1,\"00C3\""), KtErrorUnexpectedAnswer);
}

TEST_F(UnsolicitedHandlers, SignalReportsCountOnlyWhileRegistered) {
    struct Row {
        bool registered;
        const char* line;
        int rssi, ber;
    };
    // Both report formats are stored only while packet-switched registered; otherwise rssi and ber
    // read 0.
    const Row rows[] = {
        {true, "_OSIGQ: 17,99", 17, 99},
        {true, "*MCSQ: 20,3", 20, 3},
        {false, "_OSIGQ: 17,99", 0, 0},
        {false, "*MCSQ: 20,3", 0, 0},
    };
    for (const Row& row : rows) {
        // The notify flag 1 matters little here, since only the handler's effect on the stored
        // values is checked.
        device.SetPacketSwitchedState(row.registered ? GSM::Registered : GSM::NotRegistered, 1);
        EXPECT_EQ(Feed(row.line), 0);
        int rssi = -2;
        int ber = -2;
        device.GetSignalQuality(&rssi, &ber);
        EXPECT_EQ(rssi, row.rssi) << row.line;
        EXPECT_EQ(ber, row.ber) << row.line;
    }
    // Settling first leaves the single signal-quality notification as the only expected event.
    Settle();
    device.SetPacketSwitchedState(GSM::Registered, 1);
    EXPECT_EQ(Feed("_OSIGQ: 9,0"), 0);
    EXPECT_EQ(EventsAfterAWhile(), std::vector<int>({EventSignalQuality}));
    // One number without the bit error rate is refused.
    EXPECT_EQ(Feed("_OSIGQ: 9"), KtErrorUnexpectedAnswer);

    EXPECT_EQ(Feed("_OEANT: 3"), 0);
    EXPECT_EQ(device.GetWcdmaSignalQuality(), 3);
    // The WCDMA value follows the same rule: stored while registered and 0 after deregistration.
    device.SetPacketSwitchedState(GSM::NotRegistered, 1);
    EXPECT_EQ(Feed("_OEANT: 4"), 0);
    EXPECT_EQ(device.GetWcdmaSignalQuality(), 0);
}

TEST_F(UnsolicitedHandlers, AccessTechnologyReportRenotifiesWhileRegistered) {
    struct Row {
        bool registered;
        int before;
        const char* line;
        int after;
        bool notifies;
    };
    // Codes 2, 0 and 1 map to UMTS, GPRS and None. While registered, a report of UMTS or GPRS
    // notifies even when the value is unchanged, and None does not. While unregistered, the value
    // is stored but nothing is posted.
    const Row rows[] = {
        {true, GSM::PacketSwitchedTechnologyUmts, "_OSSYSI: 2", GSM::PacketSwitchedTechnologyUmts,
         true},
        {true, GSM::PacketSwitchedTechnologyNone, "_OSSYSI: 0", GSM::PacketSwitchedTechnologyGprs,
         true},
        {true, GSM::PacketSwitchedTechnologyUmts, "_OSSYSI: 1", GSM::PacketSwitchedTechnologyNone,
         false},
        {false, GSM::PacketSwitchedTechnologyNone, "_OSSYSI: 2", GSM::PacketSwitchedTechnologyUmts,
         false},
    };
    for (const Row& row : rows) {
        device.SetPacketSwitchedState(row.registered ? GSM::Registered : GSM::NotRegistered, 1);
        device.SetAccessTechnology(row.before);
        // Settling after the setters keeps their own notifications out of the comparison.
        Settle();
        EXPECT_EQ(Feed(row.line), 0);
        EXPECT_EQ(device.GetAccessTechnology(), row.after) << row.line;
        const std::vector<int> expected =
            row.notifies ? std::vector<int>({EventPacketSwitchedState}) : std::vector<int>();
        EXPECT_EQ(EventsAfterAWhile(), expected) << row.line;
    }
}

TEST_F(UnsolicitedHandlers, CellTypeNeedsRegistrationRadioInfoDoesNot) {
    struct Row {
        bool registered;
        int before;
        const char* line;
        int after;
        bool ignoredLogged;
    };
    // "_OCTI:" counts only while registered, and its last number decides: 3 gives 1 and 2 gives 0.
    // For "*MRINFO:" the first number decides in either state: 2 and 3 give 1, and 5 gives 0.
    const Row rows[] = {
        {true, 0, "_OCTI: 3", 1, false},      {true, 0, "_OCTI: 1,3", 1, false},
        {true, 1, "_OCTI: 2", 0, false},      {false, 0, "_OCTI: 3", 0, true},
        {false, 0, "*MRINFO: 2,0", 1, false}, {false, 0, "*MRINFO: 3,7", 1, false},
        {true, 1, "*MRINFO: 5,1", 0, false},
    };
    for (const Row& row : rows) {
        device.SetPacketSwitchedState(row.registered ? GSM::Registered : GSM::NotRegistered, 1);
        device.SetEdgeState(row.before, 1);
        LogCapture log;
        EXPECT_EQ(Feed(row.line), 0);
        EXPECT_EQ(device.GetEdgeState(), row.after) << row.line;
        EXPECT_EQ(log.Contains("Kt: Cell type notification is ignored since we are not PS "
                               "registered"),
                  row.ignoredLogged)
            << row.line;
    }
    // "*MRINFO:" with only one number is refused.
    EXPECT_EQ(Feed("*MRINFO: 2"), KtErrorUnexpectedAnswer);
}

TEST_F(UnsolicitedHandlers, StoredMessageIndexFollowsThePlatformsCounting) {
    struct Row {
        int platform;
        long expected;
    };
    // Platforms 2 and 3 pass index 3 through unchanged, while platforms 0 and 1 report 2. The card
    // type is the same in every row.
    for (const Row& row : {Row{2, 3}, Row{3, 3}, Row{1, 2}, Row{0, 2}}) {
        UseCard(0x1220, row.platform);
        Settle();
        EXPECT_EQ(Feed("+CMTI: \"SM\",3"), 0);
        ASSERT_TRUE(notifications.WaitForEvents(1, std::chrono::milliseconds(1000)));
        const std::vector<RecordedEvent> events = notifications.Events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].event, EventMessageStored);
        // The data of the notification is the index itself, not a pointer.
        EXPECT_EQ(events[0].data, row.expected) << "platform " << row.platform;
    }
    // A missing comma or a missing storage name is refused.
    EXPECT_EQ(Feed("+CMTI: \"SM\" 3"), KtErrorUnexpectedAnswer);
    EXPECT_EQ(Feed("+CMTI: 3"), KtErrorUnexpectedAnswer);
}

TEST_F(UnsolicitedHandlers, ContextChangeIsPostedToTheCommunicator) {
    LogCapture log;
    EXPECT_EQ(Feed("_OGACT: 1,1"), 0);
    // The handler only posts the change. The Communicator's log line marks it as applied, and only
    // then is pdpContextActive checked: 1 after "1,1" and 0 after "1,2".
    ASSERT_TRUE(log.WaitFor("Kt: PDP context #1 got activated", std::chrono::milliseconds(1000)));
    EXPECT_EQ(device.pdpContextActive.load(), 1);
    EXPECT_EQ(Feed("_OGACT: 1,2"), 0);
    ASSERT_TRUE(log.WaitFor("Kt: PDP context #1 got deactivated", std::chrono::milliseconds(1000)));
    EXPECT_EQ(device.pdpContextActive.load(), 0);
    // A line with only the context number is refused.
    EXPECT_EQ(Feed("_OGACT: 1"), KtErrorUnexpectedAnswer);
}

// What a "+CUSD:" line that no request waits for gives: notification 16
// with what could be read soundly; a line without its status is refused.
TEST_F(UnsolicitedHandlers, UssdMessagesNobodyWaitsForAreNotifiedAsFarAsTheyAreSound) {
    struct Row {
        const char* line;
        KtResult result;
        int status;
        int dcs;
        std::string text;
    };
    // The dcs field is -1 where the scheme is absent or not a number. Under scheme 72, a trailing
    // odd digit is dropped; under scheme 15, odd-length text is kept as given.
    const Row rows[] = {
        {"+CUSD: 0,\"Balance 5\",15", 0, 0, 15, "Balance 5"},
        {"+CUSD: 1,\"C8329BFD06\",15", 0, 1, 15, "Hello"},
        {"+CUSD: 2", 0, 2, -1, ""},
        {"+CUSD: 0,\"00480069\",72", 0, 0, 72, "Hi"},
        {"+CUSD: 0,\"004800690\",72", 0, 0, 72, "Hi"},         // odd length
        {"+CUSD: 0,\"C8329BFD0\",15", 0, 0, 15, "C8329BFD0"},  // odd: not packed
        {"+CUSD: 0,\"Hi\",abc", 0, 0, -1, "Hi"},               // coding not a number
        {"+CUSD: 0,\"Hi\",15,junk,\"x\"", 0, 0, 15, "Hi"},     // garbage after the fields
        {"+CUSD: 0,\"Hi there", 0, 0, -1, "Hi there"},         // closing quote missing
        {"+CUSD: 0,\"Hi\",999", 0, 0, 999, "Hi"},              // scheme beyond an octet
        {"+CUSD: x", KtErrorUnexpectedAnswer, 0, 0, ""},
        {"+CUSD:", KtErrorUnexpectedAnswer, 0, 0, ""},
    };
    for (const Row& row : rows) {
        notifications.Clear();
        ASSERT_EQ(Feed(row.line), row.result) << row.line;
        if (row.result != 0) {
            EXPECT_TRUE(EventsAfterAWhile().empty()) << row.line;
            continue;
        }
        ASSERT_TRUE(notifications.WaitForEvents(1, std::chrono::milliseconds(2000))) << row.line;
        const RecordedEvent event = notifications.Events()[0];
        ASSERT_EQ(event.event, EventUssdReceived) << row.line;
        // The data is a pointer to a UssdReply that the receiver owns, so it is freed after each
        // row.
        auto* reply = reinterpret_cast<UssdReply*>(event.data);
        EXPECT_EQ(reply->status, row.status) << row.line;
        EXPECT_EQ(reply->dcs, row.dcs) << row.line;
        EXPECT_EQ(std::string(reply->text), row.text) << row.line;
        KtFreeMemory(reply);
    }
    // A packed text far past 182 characters is cut to the record and stays
    // terminated.
    notifications.Clear();
    // Even 2000 characters must yield a text no longer than KtUssdMaxText.
    ASSERT_EQ(Feed("+CUSD: 0,\"" + std::string(2000, 'A') + "\",15"), 0);
    ASSERT_TRUE(notifications.WaitForEvents(1, std::chrono::milliseconds(2000)));
    auto* reply = reinterpret_cast<UssdReply*>(notifications.Events()[0].data);
    EXPECT_LE(std::strlen(reply->text), static_cast<size_t>(KtUssdMaxText));
    KtFreeMemory(reply);
}
