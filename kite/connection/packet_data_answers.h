// SPDX-License-Identifier: LGPL-2.1-or-later
// Pure pieces of the packet data commands: the answer lines read with a
// cursor, the checks of texts that go into a command, and the
// authentication command with the text the log shows for it.
#pragma once

#include <cstddef>

#include "kite/frame/kt_string.h"
#include "kite/transport/line.h"

namespace GSM {

// The addresses the network assigned to a WAN call, as dotted-decimal texts.
struct WanData {
    KtString ip;
    KtString dns1;
    KtString dns2;
};

// How a text travels in a command line: between double quotes, or bare
// between commas.
enum FieldKind {
    FieldKindQuoted,
    FieldKindBare,
};

// What keeps the text from standing in its field without ending it early or
// reaching the card changed (a KtTextProblem, KtTextFits when nothing):
// printable ASCII only (no controls, nothing above 0x7E) and no double
// quote; in a bare field also no comma, semicolon or single quote, which
// would start another field, another command or a string. Null fits (the
// callers decide what null means).
int FieldTextProblem(const char* text, FieldKind kind);
bool IsFieldTextSafe(const char* text, FieldKind kind);

// An APN: a quoted field of at most 100 characters (the longest name a
// network gives one).
constexpr std::size_t kMaxApnCharacters = 100;
int ApnTextProblem(const char* text);
// A user name or password: a bare field of at most 100 characters.
constexpr std::size_t kMaxCredentialCharacters = 100;
int CredentialTextProblem(const char* text);

// <a>.<b>.<c>.<d>: four decimal numbers of 0 to 255 with nothing between
// them and the dots (blanks before the first are skipped). Written back as
// "%d.%d.%d.%d". Raises KtErrorUnexpectedAnswer.
void ReadDottedAddress(Line& line, KtString& out);

// Whether text is exactly an address as ReadDottedAddress writes it back.
bool IsDottedAddress(const char* text);

// The rest of an "_OWANDATA: " line, the cursor after the prefix:
//   <call>,<ip>,<gateway>,<dns1>,<dns2>[,<more>...]
// Returns false, the cursor after the call number, for another call's line.
// For the requested call every field must be there (KtErrorUnexpectedAnswer).
bool ReadWanDataFields(Line& line, int call, WanData& out);

// The rest of a "+CGDCONT: " line, the cursor after the prefix:
//   <cid>,"<type>","<apn>"[,<more>...]
// Returns the context number; the APN is stored only when the number is the
// requested context.
int ReadPdpContextFields(Line& line, int context, KtString& apn);

// "AT+CGDCONT=<context>,\"IP\",\"<apn>\"" (a null APN is empty).
KtString BuildPdpContextCommand(int context, const char* apn);

// The authentication setting of PDP context 1 ("AT$QCPDPP=1,<type>...") and
// the text the log shows instead, in which the password and its comma are
// replaced by ",<password>". Types 1 and 2 carry the password, type 1 also
// the user name; other types carry nothing else.
struct AuthenticationText {
    KtString command;
    KtString shown;
};
AuthenticationText BuildAuthenticationText(int type, const char* user, const char* password);

}  // namespace GSM
