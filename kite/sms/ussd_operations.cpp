// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/sms/ussd_operations.h"

#include <cstring>

#include "kite/device/device.h"
#include "kite/device/unsolicited_ussd.h"
#include "kite/frame/build_seam.h"
#include "kite/frame/clock.h"
#include "kite/kite.h"
#include "kite/kite_types.h"
#include "kite/text/gsm_charset.h"
#include "kite/text/host_text.h"
#include "kite/text/quoted_field.h"

namespace GSM {

namespace {

constexpr int kCancelSeconds = 5;
// The coding scheme of what we send: the GSM default alphabet, language
// unspecified.
constexpr const char* kSendTail = "\",15";

}  // namespace

int UssdCodeProblem(const char* code) {
    if (code == nullptr || code[0] == '\0') return KtTextEmpty;
    int n = 0;
    for (const char* p = code; *p != '\0'; ++p, ++n) {
        if (n >= kMaxUssdCharacters) return KtTextTooLong;
        const bool allowed = (*p >= '0' && *p <= '9') || *p == '*' || *p == '#';
        if (!allowed) return KtTextNotDialable;
    }
    return KtTextFits;
}

int UssdAnswerProblem(const char* text) {
    if (text == nullptr || text[0] == '\0') return KtTextEmpty;
    // Whole characters of the locale: in UTF-8 a letter such as "ü" takes
    // two bytes and still is one GSM character.
    const std::size_t length = std::strlen(text);
    int septets = 0;
    for (std::size_t at = 0; at < length;) {
        const HostChar c = NextHostChar(text + at, length - at);
        at += c.bytes;
        if (!c.valid) return KtTextNotInLocale;
        // A quote would end the quoted text early, a control character the
        // command line.
        if (c.unicode == '"') return KtTextQuote;
        if (c.unicode == '\r' || c.unicode == '\n') return KtTextLineBreak;
        if (c.unicode >= 0 && c.unicode < 0x20) return KtTextControl;
        // Only characters whose code the card takes between quotes: no
        // control code, no escape pair.
        if (QuotedFieldCode(c.unicode) < 0) return KtTextNotGsm;
        if (++septets > kMaxUssdCharacters) return KtTextTooLong;
    }
    return KtTextFits;
}

void CheckUssdCode(const char* code) {
    if (UssdCodeProblem(code) != KtTextFits) KtThrow(KtErrorInvalidArgument);
}

void CheckUssdAnswer(const char* text) {
    if (UssdAnswerProblem(text) != KtTextFits) KtThrow(KtErrorInvalidArgument);
}

// +CUSD: <m>[,"<text>"[,<dcs>]]   (unsolicited, after the OK)
void SendUssd(Device& device, const char* text, UssdReply& reply) {
    const int budgetMs = LibraryTimings().ussdReplyTimeoutMs;
    const std::uint32_t start = KtMilliseconds();
    // Armed before the command goes out: some cards send the reply before
    // their OK.
    device.ussd.Begin();
    try {
        device.SetTimeoutMs(budgetMs);
        device.AppendText("AT+CUSD=1,\"");
        device.AppendText(text);
        device.AppendText(kSendTail);
        device.Send(SendModeNormal);
        device.End();
    } catch (...) {
        device.ussd.Abandon();
        throw;
    }
    const std::uint32_t spent = KtMilliseconds() - start;
    const int left =
        spent >= static_cast<std::uint32_t>(budgetMs) ? 0 : budgetMs - static_cast<int>(spent);
    const UssdReport report = device.ussd.Await(left);
    Unsolicited::FillUssdReply(report, &reply);
}

void CancelUssd(Device& device) {
    device.ussd.Abandon();
    device.SetTimeoutSeconds(kCancelSeconds);
    device.AppendText("AT+CUSD=2");
    device.Send(SendModeNormal);
    device.End();
}

}  // namespace GSM
