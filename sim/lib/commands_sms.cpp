// SPDX-License-Identifier: GPL-2.0-or-later
// Messages (27.005, PDU mode): routing (+CNMI), mode (+CMGF), the store
// (+CPMS, +CMGL, +CMGR, +CMGW, +CMGD), sending (+CMGS, +CMSS) with the "> "
// prompt and Ctrl-Z, and the service centre (+CSCA). Messages are kept as the
// hexadecimal PDU text the card prints, service-centre address included.
#include "sim/lib/card.h"
#include "sim/lib/card_behaviour.h"
#include "sim/lib/message_store.h"

namespace cardsim {
namespace {

// 27.005 message service failure numbers.
constexpr int kPduParameterInvalid = 304;
constexpr int kOperationNotAllowed = 302;
constexpr int kOperationNotSupported = 303;
constexpr int kInvalidIndex = 321;
constexpr int kMemoryFull = 322;
constexpr int kNoNetworkService = 331;

// Registration states 1 and 5 are the 27.007 home and roaming registrations; every other state
// counts as not registered.
bool IsRegistered(int stat) {
    return stat == 1 || stat == 5;
}

// Leaves the parsed number in *index and answers +CMS ERROR 321 itself when the first parameter is
// missing, not a number or outside the store's index range, so callers just return on false. An
// in-range index may still hold no message, which Read and SendStored check separately.
bool ReadIndex(Card& card, const Request& r, Reply& reply, int* index) {
    auto p = r.Params();
    if (p.empty() || !ParseInt(p[0], index) || !IndexInRange(card.State().sms, *index)) {
        reply.CmsError(kInvalidIndex);
        return false;
    }
    return true;
}

// One message as "<header>,<stat>,,<length>" and its PDU on the next line.
void ListEntry(Reply& reply, const std::string& head, const StoredMessage& m) {
    // The length field comes from TpduLength rather than from the text's size, since the stored
    // PDU text includes the service-centre address.
    reply.Info(head + std::to_string(m.status) + ",," + std::to_string(TpduLength(m.pdu)));
    reply.Info(m.pdu);
}

// +CMGL=<stat>: 0 unread, 1 read, 2 unsent, 3 sent, 4 all. Unread ones become read.
void List(Card& card, const Request& r, Reply& reply) {
    auto p = r.Params();
    // With no parameter every message is listed, as for 4.
    int stat = 4;
    // More than one parameter, a non-number or a value above 4 is refused with 303 before anything
    // is listed.
    if (p.size() > 1 || (p.size() == 1 && (!ParseInt(p[0], &stat) || stat > 4))) {
        reply.CmsError(kOperationNotSupported);
        return;
    }
    for (auto& entry : card.State().sms.messages) {
        StoredMessage& m = entry.second;
        if (stat != 4 && m.status != stat) continue;
        ListEntry(reply, "+CMGL: " + std::to_string(entry.first) + ",", m);
        // The status changes only after the entry is printed, so an unread message is listed once
        // with status 0 and as 1 from then on.
        if (m.status == 0) m.status = 1;
    }
}

void Read(Card& card, const Request& r, Reply& reply) {
    int index = 0;
    if (!ReadIndex(card, r, reply, &index)) return;
    auto& messages = card.State().sms.messages;
    auto it = messages.find(index);
    if (it == messages.end()) {
        reply.CmsError(kInvalidIndex);
        return;
    }
    // Same two-line layout as +CMGL, without the index in the header.
    ListEntry(reply, "+CMGR: ", it->second);
    if (it->second.status == 0) it->second.status = 1;
}

void Delete(Card& card, const Request& r, Reply& reply) {
    int index = 0;
    // ReadIndex has already answered the error case; erasing an in-range index that holds no
    // message changes nothing and reports no error.
    if (ReadIndex(card, r, reply, &index)) card.State().sms.messages.erase(index);
}

// After "+CMGW=<length>[,<stat>]" or "+CMGS=<length>": the length, then the prompt.
bool PromptFor(const Request& r, Reply& reply, int* length, int* stat) {
    auto p = r.Params();
    // The length must lie in 1..232 and an optional status must not exceed 3; any failure answers
    // 304 before the prompt is shown.
    if (p.empty() || p.size() > 2 || !ParseInt(p[0], length) || *length < 1 || *length > 232 ||
        (p.size() == 2 && (!ParseInt(p[1], stat) || *stat > 3))) {
        reply.CmsError(kPduParameterInvalid);
        return false;
    }
    return true;
}

void Write(Card& card, const Request& r, Reply& reply) {
    int length = 0;
    // Written messages get status 2 (unsent) when +CMGW gives none.
    int stat = 2;
    if (!PromptFor(r, reply, &length, &stat)) return;
    // The callback runs once the host ends the PDU at the prompt, after this handler has returned,
    // so length and stat are captured by value. The PDU is checked against the announced length
    // first, then stored; a negative index from StoreMessage means no free slot and answers 322.
    reply.Prompt([length, stat](Card& c, const std::string& pdu, Reply& result) {
        if (!PduFits(pdu, length)) {
            result.CmsError(kPduParameterInvalid);
            return;
        }
        int index = StoreMessage(c.State().sms, pdu, stat);
        if (index < 0) {
            result.CmsError(kMemoryFull);
            return;
        }
        result.Info("+CMGW: " + std::to_string(index));
    });
}

// Sending needs the network; a test can make it fail with a chosen number.
bool SendAllowed(Card& card, Reply& reply) {
    const CardState& s = card.State();
    // A nonzero sendFailure set by a test wins over the registration check and is sent as the
    // failure number itself.
    if (s.sms.sendFailure != 0) {
        reply.CmsError(s.sms.sendFailure);
        return false;
    }
    if (!IsRegistered(s.network.csStat)) {
        reply.CmsError(kNoNetworkService);
        return false;
    }
    return true;
}

void Send(Card& card, const Request& r, Reply& reply) {
    int length = 0;
    // Any status given to +CMGS is parsed by PromptFor but never used.
    int stat = 0;
    // The SIM check runs before the prompt while the network check waits for the PDU, so an
    // unregistered card still shows the prompt and fails only after the Ctrl-Z.
    if (!PromptFor(r, reply, &length, &stat) || !SimUsable(card, reply)) return;
    reply.Prompt([length](Card& c, const std::string& pdu, Reply& result) {
        if (!PduFits(pdu, length)) {
            result.CmsError(kPduParameterInvalid);
            return;
        }
        if (!SendAllowed(c, result)) return;
        MessageStore& sms = c.State().sms;
        // The PDU is only recorded in sms.sent for the test. The reference printed is the current
        // one and then advances modulo 256, so 255 is followed by 0.
        sms.sent.push_back(pdu);
        result.Info("+CMGS: " + std::to_string(sms.nextReference));
        sms.nextReference = (sms.nextReference + 1) % 256;
    });
}

void SendStored(Card& card, const Request& r, Reply& reply) {
    int index = 0;
    if (!ReadIndex(card, r, reply, &index)) return;
    MessageStore& sms = card.State().sms;
    auto it = sms.messages.find(index);
    if (it == sms.messages.end()) {
        reply.CmsError(kInvalidIndex);
        return;
    }
    // The stored message must exist before the send checks run; on success it is recorded like
    // +CMGS, marked 3 (sent) and uses the same reference counter.
    if (!SendAllowed(card, reply)) return;
    sms.sent.push_back(it->second.pdu);
    it->second.status = 3;
    reply.Info("+CMSS: " + std::to_string(sms.nextReference));
    sms.nextReference = (sms.nextReference + 1) % 256;
}

// +CPMS?  ->  the three storages (read/delete, write/send, receive), all "SM" here
void Storage(Card& card, const Request&, Reply& reply) {
    const MessageStore& sms = card.State().sms;
    // Each group is "<used>,<capacity>", e.g. 3 messages in a store of 20 give "3,20".
    std::string group = std::to_string(sms.messages.size()) + "," + std::to_string(sms.capacity);
    reply.Info("+CPMS: \"SM\"," + group + ",\"SM\"," + group + ",\"SM\"," + group);
}

void SelectStorage(Card& card, const Request& r, Reply& reply) {
    // Every given storage name must be "SM" once unquoted; with no parameters nothing is refused.
    for (const std::string& p : r.Params()) {
        if (Unquote(p) != "SM") {
            reply.CmsError(kOperationNotSupported);
            return;
        }
    }
    const MessageStore& sms = card.State().sms;
    std::string group = std::to_string(sms.messages.size()) + "," + std::to_string(sms.capacity);
    // The set form repeats the counts without the storage names.
    reply.Info("+CPMS: " + group + "," + group + "," + group);
}

}  // namespace

void RegisterMessageCommands(CommandTable& table) {
    // The whole argument text is stored verbatim and echoed by +CNMI?; only an empty argument is
    // refused, with 302.
    table.Add("+CNMI=*", [](Card& card, const Request& r, Reply& reply) {
        if (r.args.empty()) {
            reply.CmsError(kOperationNotAllowed);
            return;
        }
        card.State().session.cnmi = r.args;
    });
    table.Add("+CNMI?", [](Card& card, const Request&, Reply& reply) {
        reply.Info("+CNMI: " + card.State().session.cnmi);
    });
    table.Add("+CMGF=*", [](Card& card, const Request& r, Reply& reply) {
        // Only the exact argument text "0" is accepted.
        if (r.args != "0") {
            reply.CmsError(kOperationNotSupported);  // text mode is not this card's
            return;
        }
        card.State().session.cmgf = 0;
    });
    table.Add("+CMGF?", [](Card& card, const Request&, Reply& reply) {
        reply.Info("+CMGF: " + std::to_string(card.State().session.cmgf));
    });
    table.Add("+CMGL=*", List);
    table.Add("+CMGL", List);
    table.Add("+CMGR=*", Read);
    table.Add("+CMGW=*", Write);
    table.Add("+CMGS=*", Send);
    table.Add("+CMSS=*", SendStored);
    table.Add("+CMGD=*", Delete);
    table.Add("+CPMS?", Storage);
    table.Add("+CPMS=*", SelectStorage);
    table.Add("+CSCA?", [](Card& card, const Request&, Reply& reply) {
        const MessageStore& sms = card.State().sms;
        // The stored address is printed in quotes, followed by its type number.
        reply.Info("+CSCA: \"" + sms.smsc + "\"," + std::to_string(sms.smscType));
    });
    table.Add("+CSCA=*", [](Card& card, const Request& r, Reply& reply) {
        auto p = r.Params();
        // Type 145 is used when +CSCA gives only the address; the address itself must arrive
        // quoted.
        int type = 145;
        if (p.empty() || !IsQuoted(p[0]) || (p.size() > 1 && !ParseInt(p[1], &type))) {
            reply.CmsError(kPduParameterInvalid);
            return;
        }
        card.State().sms.smsc = Unquote(p[0]);
        card.State().sms.smscType = type;
    });
}

}  // namespace cardsim
