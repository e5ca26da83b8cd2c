// SPDX-License-Identifier: GPL-2.0-or-later
// Runs the answer readers of the data connection and of the SIM lock state
// on arbitrary answers: the "_OWANDATA: " addresses, the "+CGDCONT: "
// context, dotted addresses, and the "+CPIN: " answer read the way the PIN
// state read does it (through the line engine and the command layer's
// readers). Also checks the field-safety test and the masked authentication
// text: whatever the user name and password, the text shown is built from
// the type and the user name only. Only result codes may come out; no crash, overrun or leak.
// And whatever the APN, user name and password: a text the field check lets
// through never makes a second command, nor a field more than the command
// has.
//
// Input: the bytes of one answer line (no CR LF inside for the pure readers).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "kite/connection/packet_data_answers.h"
#include "kite/frame/kt_string.h"
#include "kite/frame/result.h"
#include "kite/operations/sim_pin_text.h"
#include "kite/transport/line.h"
#include "kite/transport/modem.h"

namespace {

template <typename Parse>
void OnFreshLine(const std::string& text, Parse parse) {
    GSM::Line line(text.c_str(), static_cast<int>(text.size()));
    try {
        parse(line);
    } catch (KtResult) {
        // A malformed answer ends in a result code; that is all we ask.
    }
}

// A command layer with no port: answers arrive through OnRxChar only.
class QuietModem : public GSM::Modem {
  public:
    int MatchUnsolicited(const char*, int) const override { return -1; }
    int HasSecondLine(int) const override { return 0; }
    void HandleUnsolicited(GSM::AnswerLine&, int) override {}
    void OnDriverReleased() override {}
};

// "+CPIN: <code>" then the final result, read as the PIN-state read does.
void ReadPinAnswer(const std::string& text) {
    QuietModem modem;
    for (char c : text) modem.OnRxChar(c);
    for (char c : std::string("\r\nOK\r\n")) modem.OnRxChar(c);
    modem.SetTimeoutMs(0);
    try {
        KtString code;
        modem.Expect("+CPIN: ");
        modem.ReadRest(code);
        modem.SkipLine();
        modem.End();
    } catch (KtResult) {
    }
}

// How a command line reads to the card: the commands it chains (a ';'
// outside quotes starts another; any control ends the line where it stands,
// so what follows would be another) and its fields (commas outside quotes).
struct CommandShape {
    int commands = 1;
    int fields = 1;
    bool quotesClosed = true;
};

CommandShape ShapeOf(const std::string& command) {
    CommandShape shape;
    bool quoted = false;
    for (const char c : command) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E) ++shape.commands;
        if (c == '"') quoted = !quoted;
        if (!quoted && c == ';') ++shape.commands;
        if (!quoted && c == ',') ++shape.fields;
    }
    shape.quotesClosed = !quoted;
    return shape;
}

void ExpectOneCommand(const KtString& command, int fields) {
    const CommandShape shape = ShapeOf(command.CStr());
    if (shape.commands != 1 || shape.fields != fields || !shape.quotesClosed) __builtin_trap();
}

// The PDP context and the authentication built from texts the connection
// would accept: exactly the fields they are made of, in one command.
void CheckNoSecondCommand(const std::string& apn, const std::string& user,
                          const std::string& password) {
    if (GSM::IsFieldTextSafe(apn.c_str(), GSM::FieldKindQuoted)) {
        ExpectOneCommand(GSM::BuildPdpContextCommand(1, apn.c_str()), 3);
    }
    const bool bareSafe = GSM::IsFieldTextSafe(user.c_str(), GSM::FieldKindBare) &&
                          GSM::IsFieldTextSafe(password.c_str(), GSM::FieldKindBare);
    if (!bareSafe) return;
    ExpectOneCommand(GSM::BuildAuthenticationText(1, user.c_str(), password.c_str()).command, 4);
    ExpectOneCommand(GSM::BuildAuthenticationText(2, user.c_str(), password.c_str()).command, 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;  // the line engine never hands out longer lines
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (int call : {1, 2}) {
        OnFreshLine(text, [&](GSM::Line& line) {
            GSM::WanData wan;
            if (GSM::ReadWanDataFields(line, call, wan)) {
                // What is stored must be what the address check accepts.
                if (!GSM::IsDottedAddress(wan.ip.CStr()) ||
                    !GSM::IsDottedAddress(wan.dns1.CStr()) ||
                    !GSM::IsDottedAddress(wan.dns2.CStr())) {
                    __builtin_trap();
                }
            }
        });
    }
    OnFreshLine(text, [&](GSM::Line& line) {
        KtString address;
        GSM::ReadDottedAddress(line, address);
        if (!GSM::IsDottedAddress(address.CStr())) __builtin_trap();
    });
    OnFreshLine(text, [&](GSM::Line& line) {
        KtString apn;
        GSM::ReadPdpContextFields(line, 1, apn);
    });
    const std::string zeroFree(text.c_str());
    GSM::IsDottedAddress(zeroFree.c_str());
    GSM::IsValidPin(zeroFree.c_str());
    GSM::IsValidPuk(zeroFree.c_str());
    GSM::IsFieldTextSafe(zeroFree.c_str(), GSM::FieldKindQuoted);
    GSM::IsFieldTextSafe(zeroFree.c_str(), GSM::FieldKindBare);
    // User name and password split at the first byte's value.
    if (!zeroFree.empty()) {
        const size_t cut = static_cast<unsigned char>(zeroFree[0]) % zeroFree.size();
        const std::string user = zeroFree.substr(0, cut);
        const std::string password = zeroFree.substr(cut);
        for (int type = 0; type <= 3; ++type) {
            const GSM::AuthenticationText auth =
                GSM::BuildAuthenticationText(type, user.c_str(), password.c_str());
            // The shown text is built from the type and the user name only.
            std::string expected = "AT$QCPDPP=1," + std::to_string(type);
            if (type == 1 || type == 2) expected += ",<password>";
            if (type == 1) expected += "," + user;
            if (expected != auth.shown.CStr()) __builtin_trap();
        }
        CheckNoSecondCommand(zeroFree, user, password);
        CheckNoSecondCommand(password, password, user);
    }
    ReadPinAnswer(text);
    return 0;
}
