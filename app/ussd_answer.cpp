// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/ussd_answer.h"

#include "kite/kite.h"

UssdAnswerCheck CheckUssdAnswerText(const std::string& hostText) {
    switch (KtCheckUssdAnswerText(hostText.c_str())) {
        case KtTextFits:
            return UssdAnswerCheck::Fits;
        case KtTextTooLong:
            return UssdAnswerCheck::TooLong;
        // Text not valid in the locale and a character without a GSM form share one window
        // message.
        case KtTextNotGsm:
        case KtTextNotInLocale:
            return UssdAnswerCheck::NotGsm;
        // Every other library result maps to Forbidden, so an unrecognised code still blocks
        // sending.
        default:
            return UssdAnswerCheck::Forbidden;
    }
}
