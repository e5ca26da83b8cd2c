// SPDX-License-Identifier: GPL-2.0-or-later
// Text crossing between the windows and the library in the locale's
// character set: whole characters both ways, what the locale cannot hold
// found before it is sent, and text the locale cannot convert as a whole
// still shown a character at a time.
#include <gtest/gtest.h>

#include <string>

#include "app/app_library.h"
#include "support/locale_guard.h"

namespace {

TEST(LibraryText, CrossesAWholeCharacterAtATime) {
    struct Row {
        const char* locale;
        std::string bytes;  // as the library hands it out
        const char* shown;  // UTF-8
    };
    const Row rows[] = {
        {kUtf8Locale, "Grüße €", "Grüße €"},
        // A cut sequence and a stray byte: each a replacement character,
        // the characters around them kept.
        {kUtf8Locale, "5 \xE2\x82 € \xFF!", "5 \xEF\xBF\xBD\xEF\xBF\xBD € \xEF\xBF\xBD!"},
        {kLatin9Locale, "Gr\xFC\xDF\x65 \xA4", "Grüße €"},
    };
    for (const Row& row : rows) {
        LocaleGuard guard(row.locale);
        REQUIRE_LOCALE(guard, row.locale);
        EXPECT_EQ(FromLibraryText(row.bytes.c_str()), wxString::FromUTF8(row.shown)) << row.bytes;
    }
}

TEST(LibraryText, TellsWhatTheLocaleCannotHold) {
    struct Row {
        const char* locale;
        const char* typed;  // UTF-8
        bool fits;
        std::string bytes;  // what the library gets when it fits
    };
    const Row rows[] = {
        {kUtf8Locale, "Grüße € ж", true, "Grüße € ж"},
        {kLatin9Locale, "Grüße €", true, "Gr\xFC\xDF\x65 \xA4"},
        {kLatin9Locale, "Привет", false, ""},
        {kLatin9Locale, "", true, ""},
    };
    for (const Row& row : rows) {
        LocaleGuard guard(row.locale);
        REQUIRE_LOCALE(guard, row.locale);
        const wxString typed = wxString::FromUTF8(row.typed);
        EXPECT_EQ(FitsLibraryText(typed), row.fits) << row.typed;
        if (row.fits) {
            EXPECT_EQ(ToLibraryText(typed), row.bytes) << row.typed;
        }
    }
}

}  // namespace
