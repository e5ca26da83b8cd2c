// SPDX-License-Identifier: LGPL-2.1-or-later
// USSD requests: a code, or the answer to a network's menu, goes out as
// "AT+CUSD=1,"<text>",15"; the card answers OK and the network's reply
// arrives later as "+CUSD:" (UssdExchange). The caller holds the interface
// lock and has applied the operation guard. Failures are thrown.
#pragma once

struct UssdReply;

namespace GSM {

class Device;

// Longest text on the command line: 160 GSM characters.
constexpr int kMaxUssdCharacters = 160;

// What is wrong with a code (a KtTextProblem, KtTextFits when nothing): it
// must be 1 to 160 of the characters 0-9 * #.
int UssdCodeProblem(const char* code);
// What is wrong with a menu answer: it must be 1 to 160 characters of the
// locale that stand between quotes in the GSM alphabet (quoted_field.h):
// no quote, no control character, none whose GSM code is a control or
// needs the escape.
int UssdAnswerProblem(const char* text);
// The same as a thrown KtErrorInvalidArgument.
void CheckUssdCode(const char* code);
void CheckUssdAnswer(const char* text);

// Sends the checked text and waits for the reply; the budget covers the
// command and the reply together. KtErrorAnswerTimeout when no reply came.
void SendUssd(Device& device, const char* text, UssdReply& reply);

// "AT+CUSD=2": ends the session.
void CancelUssd(Device& device);

}  // namespace GSM
