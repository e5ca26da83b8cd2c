// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/connection/packet_data_answers.h"

#include <cstring>
#include <initializer_list>

#include "kite/frame/result.h"
#include "kite/kite.h"
#include "kite/text/quoted_field.h"

namespace GSM {

namespace {

constexpr int kLargestOctet = 255;

// Peeks at the cursor's character without moving it; at the end of the line there is none, so an
// address that ends in a dot fails.
bool IsDigitAt(const Line& line) {
    const int position = line.Position();
    if (position >= line.Length()) return false;
    const char c = line.Text()[position];
    return c >= '0' && c <= '9';
}

int ReadOctet(Line& line) {
    int octet = 0;
    line.ReadInt(octet);
    if (octet > kLargestOctet) KtThrow(KtErrorUnexpectedAnswer);
    return octet;
}

}  // namespace

// Returns the first problem in text order: the bare field a,"b gives KtTextComma, because the
// comma comes before the quote.
int FieldTextProblem(const char* text, FieldKind kind) {
    if (text == nullptr) return KtTextFits;
    // A quoted field ends only at a double quote; a bare one also at a comma
    // (the next field), a semicolon (the next command) or a single quote (a
    // string the card would read instead). Controls end or cancel the line,
    // and bytes outside printable ASCII are changed or dropped on the way.
    const bool bare = kind == FieldKindBare;
    for (const char* c = text; *c != '\0'; ++c) {
        // Unsigned, so bytes above 0x7F compare high and reach the KtTextNotAscii test.
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (byte == '"') return KtTextQuote;
        if (bare && byte == ',') return KtTextComma;
        if (bare && byte == ';') return KtTextSemicolon;
        if (bare && byte == '\'') return KtTextApostrophe;
        if (byte == '\r' || byte == '\n') return KtTextLineBreak;
        if (byte < 0x20 || byte == 0x7F) return KtTextControl;
        if (byte > 0x7F) return KtTextNotAscii;
    }
    return KtTextFits;
}

bool IsFieldTextSafe(const char* text, FieldKind kind) {
    return FieldTextProblem(text, kind) == KtTextFits;
}

int ApnTextProblem(const char* text) {
    // Length is tested first, so an over-long name reports KtTextTooLong even if it also holds a
    // quote.
    if (text != nullptr && std::strlen(text) > kMaxApnCharacters) return KtTextTooLong;
    const int problem = FieldTextProblem(text, FieldKindQuoted);
    if (problem != KtTextFits) return problem;
    // What the command line would carry is not yet a name the network knows.
    return FirstNonApnCharacter(text) == nullptr ? KtTextFits : KtTextNotApnCharacter;
}

int CredentialTextProblem(const char* text) {
    // Same order as for an APN, but with the bare-field checks, since user names and passwords
    // travel unquoted.
    if (text != nullptr && std::strlen(text) > kMaxCredentialCharacters) return KtTextTooLong;
    return FieldTextProblem(text, FieldKindBare);
}

// The parts are kept until all four pass, so a failure leaves out as it was; the %d rewrite is
// what IsDottedAddress compares its input with.
void ReadDottedAddress(Line& line, KtString& out) {
    int octets[4] = {};
    octets[0] = ReadOctet(line);
    for (int i = 1; i < 4; ++i) {
        line.ExpectChar('.');
        // ReadInt would skip a blank after the dot; an address has none.
        if (!IsDigitAt(line)) KtThrow(KtErrorUnexpectedAnswer);
        octets[i] = ReadOctet(line);
    }
    out.Format("%d.%d.%d.%d", octets[0], octets[1], octets[2], octets[3]);
}

// True only when the whole text is read and its rewrite equals it: a trailing blank leaves text
// unread, and a leading one, skipped by the reader, spoils the comparison.
bool IsDottedAddress(const char* text) {
    if (text == nullptr) return false;
    Line line(text);
    try {
        KtString address;
        ReadDottedAddress(line, address);
        return line.Position() == line.Length() && address.Compare(text) == 0;
    } catch (KtResult) {
        return false;
    }
}

bool ReadWanDataFields(Line& line, int call, WanData& out) {
    int number = 0;
    line.ReadInt(number);
    if (number != call) return false;
    // The four addresses fill a fresh WanData that is copied out only once all of them parse, so a
    // malformed line raises without half-filling out; the gateway is checked for form and then
    // dropped.
    WanData read;
    KtString gateway;
    line.ExpectChar(',');
    ReadDottedAddress(line, read.ip);
    line.ExpectChar(',');
    ReadDottedAddress(line, gateway);
    line.ExpectChar(',');
    ReadDottedAddress(line, read.dns1);
    line.ExpectChar(',');
    ReadDottedAddress(line, read.dns2);
    out = read;
    return true;
}

// Both quoted fields are read whatever the number, so a malformed line for another context still
// raises.
int ReadPdpContextFields(Line& line, int context, KtString& apn) {
    int number = 0;
    KtString type;
    KtString name;
    line.ReadInt(number);
    line.ExpectChar(',');
    line.ReadQuoted(type);
    line.ExpectChar(',');
    line.ReadQuoted(name);
    if (number == context) apn = name;
    return number;
}

// The APN goes between the quotes as given: context 3 and web give AT+CGDCONT=3,"IP","web".
KtString BuildPdpContextCommand(int context, const char* apn) {
    KtString command;
    command.Format("AT+CGDCONT=%d,\"IP\",\"", context);
    command.Append(apn != nullptr ? apn : "");
    command.Append('"');
    return command;
}

// Type 1 with user u and password p gives the command AT$QCPDPP=1,1,p,u and shows
// AT$QCPDPP=1,1,<password>,u; type 0 leaves both as AT$QCPDPP=1,0.
AuthenticationText BuildAuthenticationText(int type, const char* user, const char* password) {
    AuthenticationText text;
    text.command.Format("AT$QCPDPP=1,%d", type);
    // Copied before the password is added, so the two texts differ only where the password stands.
    text.shown = text.command;
    if (type == 1 || type == 2) {
        text.command.Append(',');
        text.command.Append(password != nullptr ? password : "");
        text.shown.Append(",<password>");
    }
    if (type == 1) {
        for (KtString* target : {&text.command, &text.shown}) {
            target->Append(',');
            target->Append(user != nullptr ? user : "");
        }
    }
    return text;
}

}  // namespace GSM
