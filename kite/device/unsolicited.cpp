// SPDX-License-Identifier: LGPL-2.1-or-later
// The handlers of the card's unsolicited result codes, one small parser per
// code, dispatched through a table indexed by the code's type.
#include "kite/device/unsolicited.h"

#include "kite/communicator/communicator.h"
#include "kite/device/device.h"
#include "kite/device/sms_storage_index.h"
#include "kite/device/unsolicited_messages.h"
#include "kite/device/unsolicited_table.h"
#include "kite/device/unsolicited_ussd.h"
#include "kite/frame/log.h"
#include "kite/kite_types.h"
#include "kite/transport/line.h"

namespace GSM {
namespace Unsolicited {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// <stat> or <n>,<stat>: the report form and the query's answer form both
// end up with the state; a second number replaces the first.
int ReadLastOfOneOrTwo(AnswerLine& line) {
    int value = 0;
    line.ReadInt(value);
    if (line.OptionalChar(',')) line.ReadInt(value);
    return value;
}

// <a>,<b>
void ReadPair(AnswerLine& line, int* first, int* second) {
    line.ReadInt(*first);
    line.ExpectChar(',');
    line.ReadInt(*second);
}

// +CLIP: "<number>"[,<type>...]
void cClip(Device& device, AnswerLine& line) {
    // Only an idle line can start ringing; a second +CLIP of a ringing or
    // running call changes nothing.
    if (device.GetVoiceState() != VoiceDisconnected) return;
    KtString number;
    line.ReadQuoted(number);
    if (!number.IsEmpty() && number.CStr()[0] != '+' && !IsDigit(number.CStr()[0])) {
        KtLog(KtLogInfo, "Kt: Caller's phone number is unknown");
        number.Clear();
    }
    device.SetCallerNumber(number.CStr());
    device.SetVoiceState(VoiceRinging);
}

// BUSY, NO CARRIER: the call (or its attempt) is over.
void cCallEnded(Device& device, AnswerLine&) {
    const int voice = device.GetVoiceState();
    if (voice == VoiceDialing || voice == VoiceRinging || voice == VoiceConnected) {
        device.SetVoiceState(VoiceDisconnected);
    }
}

// +CREG: [<n>,]<stat>
void cCircuitSwitchedRegistration(Device& device, AnswerLine& line) {
    device.SetCircuitSwitchedState(ReadLastOfOneOrTwo(line));
    const int voice = device.GetVoiceState();
    if (voice == VoiceNotReady || voice == VoiceDisconnected) {
        device.SetVoiceState(IsRegistered(device.GetCircuitSwitchedState()) ? VoiceDisconnected
                                                                            : VoiceNotReady);
    }
}

// +CGREG: [<n>,]<stat>. The roaming check may need the card, which the
// receiver thread must never wait for.
void cPacketSwitchedRegistration(Device&, AnswerLine& line) {
    TheCommunicator().PostPacketSwitchedRegistration(ReadLastOfOneOrTwo(line));
}

// +CMTI: "<mem>",<index>
void cNewMessage(Device& device, AnswerLine& line) {
    KtString storage;
    line.ReadQuoted(storage);
    line.ExpectChar(',');
    int index = 0;
    line.ReadInt(index);
    TheCommunicator().PostEvent(EventMessageStored, LibraryStorageIndex(device.Card(), index));
}

// _OSIGQ: <rssi>,<ber>   and   *MCSQ: <rssi>,<ber>
void cSignalQuality(Device& device, AnswerLine& line) {
    int rssi = 0;
    int ber = 0;
    ReadPair(line, &rssi, &ber);
    device.SetSignalQuality(rssi, ber);
}

// _OEANT: <level>
void cWcdmaSignalQuality(Device& device, AnswerLine& line) {
    int level = 0;
    line.ReadInt(level);
    device.SetWcdmaSignalQuality(level);
}

// _OSSYSI: <system>   (0 GSM/GPRS, 2 UMTS)
void cAccessTechnology(Device& device, AnswerLine& line) {
    int system = 0;
    line.ReadInt(system);
    device.SetAccessTechnology(system == 0   ? PacketSwitchedTechnologyGprs
                               : system == 2 ? PacketSwitchedTechnologyUmts
                                             : PacketSwitchedTechnologyNone);
    // The application re-reads the network details (operator, technology)
    // on notification 2, even though the registration itself is unchanged.
    if ((system == 0 || system == 2) && IsRegistered(device.GetPacketSwitchedState())) {
        TheCommunicator().PostEvent(EventPacketSwitchedState, 0);
    }
}

// _OCTI: [<n>,]<cell type>   (3: EDGE)
void cCellType(Device& device, AnswerLine& line) {
    const int cellType = ReadLastOfOneOrTwo(line);
    if (!IsRegistered(device.GetPacketSwitchedState())) {
        KtLog(KtLogInfo, "Kt: Cell type notification is ignored since we are not PS registered");
        return;
    }
    device.SetEdgeState(cellType == 3 ? 1 : 0);
}

// *MRINFO: <technology bits>,<other>   (bit 1: EDGE)
void cBcmRadioTechnology(Device& device, AnswerLine& line) {
    int bits = 0;
    int unused = 0;
    ReadPair(line, &bits, &unused);
    device.SetEdgeState((bits & 2) != 0 ? 1 : 0);
}

// _OGACT: <cid>,<state>
void cPdpContextChange(Device&, AnswerLine& line) {
    int context = 0;
    int state = 0;
    ReadPair(line, &context, &state);
    TheCommunicator().PostPdpContextChanged(context, state == 1 ? 1 : 0);
}

// +CDS: <length>;<pdu>   (header and PDU joined by the line engine)
void cStatusReport(Device& device, AnswerLine& line) {
    HandleTemporaryMessage(device, line, TemporaryMessageStatusReport);
}

// +CMT: [<alpha>],<length>;<pdu>
void cNewMessage0(Device& device, AnswerLine& line) {
    HandleTemporaryMessage(device, line, TemporaryMessageDelivered);
}

// +CUSD: <m>[,"<text>"[,<dcs>]]
void cUssd(Device& device, AnswerLine& line) {
    HandleUssd(device, line);
}

using Handler = void (*)(Device&, AnswerLine&);

struct HandlerEntry {
    const char* name;  // null: the code is recognised and ignored
    Handler handler;
};

// Indexed by the unsolicited type: the order of the prefix table.
const HandlerEntry kHandlers[UnsolicitedCount] = {
    {nullptr, nullptr},                                              // RING
    {"cClip", cClip},                                                // +CLIP:
    {nullptr, nullptr},                                              // +COLP:
    {"cBusy", cCallEnded},                                           // BUSY
    {"cNoCarrier", cCallEnded},                                      // NO CARRIER
    {"cCircuitSwitchedRegistration", cCircuitSwitchedRegistration},  // +CREG:
    {"cPacketSwitchedRegistration", cPacketSwitchedRegistration},    // +CGREG:
    {"cNewMessage", cNewMessage},                                    // +CMTI:
    {"cSignalQuality", cSignalQuality},                              // _OSIGQ:
    {"cWcdmaSignalQuality", cWcdmaSignalQuality},                    // _OEANT:
    {nullptr, nullptr},                                              // +CCWA:
    {"cStatusReport", cStatusReport},                                // +CDS:
    {"cNewMessage0", cNewMessage0},                                  // +CMT:
    {nullptr, nullptr},                                              // _OGCVI:
    {"cAccessTechnology", cAccessTechnology},                        // _OSSYSI:
    {"cUssd", cUssd},                                                // +CUSD:
    {nullptr, nullptr},                                              // +STC:
    {nullptr, nullptr},                                              // +STUD:
    {nullptr, nullptr},                                              // +STTONE:
    {"cCellType", cCellType},                                        // _OCTI:
    {"cPdpContextChange", cPdpContextChange},                        // _OGACT:
    {nullptr, nullptr},                                              // *MRDY:
    {"cBcmSignalQuality", cSignalQuality},                           // *MCSQ:
    {"cBcmRadioTechnology", cBcmRadioTechnology},                    // *MRINFO:
    // *MTZ: and the SIM toolkit reports after it are ignored (zero-filled).
};

}  // namespace

void HandleUnsolicited(Device& device, AnswerLine& line, int type) {
    const HandlerEntry* entry =
        (type >= 0 && type < UnsolicitedCount && kHandlers[type].name != nullptr) ? &kHandlers[type]
                                                                                  : nullptr;
    if (entry == nullptr) {
        KtLog(KtLogInfo, "Kt: Ignored the unsupported unsolicited input...");
        return;
    }
    KtLog(KtLogInfo, "Kt: Unsolicited::%s", entry->name);
    line.SetPosition(0);
    line.Expect(UnsolicitedPrefix(type));
    entry->handler(device, line);
}

}  // namespace Unsolicited
}  // namespace GSM
