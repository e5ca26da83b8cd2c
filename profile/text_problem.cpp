// SPDX-License-Identifier: GPL-2.0-or-later
#include "profile/text_problem.h"

#include "kite/kite.h"

// Maps one check result to words that complete a sentence about the field. KtTextFits gives "", so
// callers can test for no problem by emptiness.
std::string TextProblemWords(int problem, int maxLength) {
    switch (problem) {
        case KtTextFits:
            return "";
        case KtTextEmpty:
            return "is empty";
        case KtTextTooLong:
            // maxLength is used only here: a value of 100 gives "is longer than 100 characters".
            return "is longer than " + std::to_string(maxLength) + " characters";
        case KtTextNotInLocale:
            return "holds bytes that are no character of the locale";
        case KtTextQuote:
            return "holds a quote (\")";
        case KtTextComma:
            return "holds a comma";
        case KtTextSemicolon:
            return "holds a semicolon";
        case KtTextApostrophe:
            return "holds an apostrophe (')";
        case KtTextLineBreak:
            return "holds a line break";
        case KtTextControl:
            return "holds a control character";
        case KtTextNotAscii:
            return "holds a character other than printable ASCII";
        case KtTextNotGsm:
            return "holds a character the network cannot take";
        case KtTextNotApnCharacter:
            return "holds a character other than letters, digits, '.' and '-'";
        case KtTextNotDialable:
            return "holds a character other than digits, * and #";
        default:
            // Any code without its own case gets these general words.
            return "is refused";
    }
}
