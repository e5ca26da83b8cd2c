// SPDX-License-Identifier: LGPL-2.1-or-later
// The text checks and the message measure: the same functions the library
// applies before it sends, offered to programs so that they can say what is
// wrong before they call. No lock, no card.
#include <cstring>

#include "kite/connection/packet_data_answers.h"
#include "kite/frame/result.h"
#include "kite/kite.h"
#include "kite/sms/long_message.h"
#include "kite/sms/ussd_operations.h"
#include "kite/text/host_text.h"

int KtCheckCredentialText(const char* text) {
    return GSM::CredentialTextProblem(text);
}

int KtCheckApnText(const char* text) {
    return GSM::ApnTextProblem(text);
}

int KtCheckUssdCodeText(const char* code) {
    return GSM::UssdCodeProblem(code);
}

int KtCheckUssdAnswerText(const char* text) {
    return GSM::UssdAnswerProblem(text);
}

namespace {

bool IsKnownCoding(int coding) {
    return coding == SmsCoding7bit || coding == SmsCoding8bit || coding == SmsCodingUcs2 ||
           coding == KtSmsCodingAuto;
}

}  // namespace

KtResult KtMeasureSmsText(const char* text, int coding, KtSmsMeasure* measure) {
    if (measure == nullptr || measure->size != sizeof(KtSmsMeasure)) return KtErrorInvalidArgument;
    std::memset(measure, 0, sizeof(KtSmsMeasure));
    measure->size = sizeof(KtSmsMeasure);
    if (text == nullptr || !IsKnownCoding(coding) || !IsValidHostText(text)) {
        return KtErrorInvalidArgument;
    }
    const int chosen = ChooseSmsCoding(text, coding);
    const SmsTextCut cut = CutSmsText(text, chosen);
    measure->coding = chosen;
    measure->units = cut.units;
    measure->parts = static_cast<int>(cut.starts.size());
    measure->left = cut.left;
    return KtSuccess;
}
