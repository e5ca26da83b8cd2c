// SPDX-License-Identifier: GPL-2.0-or-later
// Host characters against GSM codes in a single-byte locale (ISO 8859-15)
// and a multibyte one (UTF-8). The locale's own converter, reached through
// iconv with the locale's code set, is the reference for the host side.
#include "kite/text/gsm_charset.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cstdint>
#include <cstring>
#include <thread>

#include "kite/text/gsm_tables.h"
#include "support/installed_dependency.h"
#include "support/locale_guard.h"

namespace {

// Unicode of one byte in the code set, -1 when it is no character alone.
int ReferenceUnicode(const char* codeset, unsigned char byte) {
    // Returns -2 when iconv has no converter for the code set, which is kept apart from -1 for a
    // byte that is no character on its own.
    iconv_t cd = iconv_open("UTF-32LE", codeset);
    if (cd == reinterpret_cast<iconv_t>(-1)) return -2;
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[8];
    char* inp = in;
    char* outp = reinterpret_cast<char*>(out);
    size_t inLeft = 1, outLeft = sizeof out;
    const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    // Exactly one 4-byte UTF-32 unit must be written; in UTF-8 a lone lead byte such as 0xC4 is an
    // incomplete sequence, so iconv fails and this gives -1.
    if (r == static_cast<size_t>(-1) || outLeft != 4) return -1;
    // Assembles the little-endian UTF-32 unit into a code point.
    return out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24;
}

// The single byte of a code point in the code set, -1 when there is none.
int ReferenceByte(const char* codeset, int u) {
    iconv_t cd = iconv_open(codeset, "UTF-32LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) return -2;
    // Splits the code point into little-endian UTF-32 bytes.
    unsigned char in[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                           static_cast<unsigned char>(u >> 16),
                           static_cast<unsigned char>(u >> 24)};
    char out[8];
    char* inp = reinterpret_cast<char*>(in);
    char* outp = out;
    size_t inLeft = 4, outLeft = sizeof out;
    const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    // Exactly one output byte is required, so a character that takes two bytes in UTF-8 gives -1.
    if (r == static_cast<size_t>(-1) || sizeof out - outLeft != 1) return -1;
    return static_cast<unsigned char>(out[0]);
}

// The expected GSM code of a code point, through the (separately checked)
// tables in their fixed order.
int ExpectedGsm(int u, int* extension) {
    *extension = 0;
    if (u < 0) return -1;
    // Tries the Latin table first, then the Greek one, and the extension table only when both
    // fail; extension is 1 only for a hit in the extension table.
    int code = GSM::LatinToGsm(u);
    if (code < 0) code = GSM::GreekToGsm(u);
    if (code >= 0) return code;
    code = GSM::UnicodeToGsmExtension(u);
    *extension = code >= 0;
    return code;
}

class GsmCharsetInLocale : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        // The locale is set before nl_langinfo runs, so codeset_ names the parameter's code set.
        guard_ = std::make_unique<LocaleGuard>(GetParam());
        REQUIRE_LOCALE(*guard_, GetParam());
        codeset_ = nl_langinfo(CODESET);
    }
    std::unique_ptr<LocaleGuard> guard_;
    const char* codeset_ = "";
};

TEST_P(GsmCharsetInLocale, HostBytesAndUnicodeFollowTheLocale) {
    // Byte 0 is checked directly, since the reference loop starts at 1.
    EXPECT_EQ(HostToUnicode('\0'), 0);
    for (int b = 1; b < 256; ++b) {
        EXPECT_EQ(HostToUnicode(static_cast<char>(b)), ReferenceUnicode(codeset_, b))
            << "byte " << b;
    }
    for (int u = 0; u < 0x3000; ++u) {
        // ASSERT stops at the first mismatch instead of reporting up to 12288 code points.
        ASSERT_EQ(UnicodeToHost(u), ReferenceByte(codeset_, u)) << "U+" << std::hex << u;
    }
    // A code point above the loop's range is checked on its own.
    EXPECT_EQ(UnicodeToHost(0x20AC), ReferenceByte(codeset_, 0x20AC));
    // A negative code point has no host byte.
    EXPECT_EQ(UnicodeToHost(-5), -1);
}

TEST_P(GsmCharsetInLocale, EveryHostByteToGsm) {
    for (int b = 0; b < 256; ++b) {
        int expectedExtension = 0;
        const int expected =
            ExpectedGsm(b == 0 ? 0 : ReferenceUnicode(codeset_, b), &expectedExtension);
        // Starting at 7 shows that HostCharToGsm writes extension even for bytes without a GSM
        // form.
        int extension = 7;
        EXPECT_EQ(HostCharToGsm(static_cast<char>(b), &extension), expected) << "byte " << b;
        EXPECT_EQ(extension, expectedExtension) << "byte " << b;
    }
}

TEST_P(GsmCharsetInLocale, EveryGsmCodeToHost) {
    for (int code = 0; code < 128; ++code) {
        EXPECT_EQ(GsmToHostChar(code, 0), ReferenceByte(codeset_, GSM::GsmCodeToUnicode(code)))
            << "code " << code;
        const int ext = GSM::GsmExtensionToUnicode(code);
        // When the extension table has no entry (ext < 0), -1 is expected.
        EXPECT_EQ(GsmToHostChar(code, 1), ext < 0 ? -1 : ReferenceByte(codeset_, ext))
            << "extension code " << code;
    }
    // Codes outside 0 to 127 and negative codes give -1 in either table.
    EXPECT_EQ(GsmToHostChar(128, 0), -1);
    EXPECT_EQ(GsmToHostChar(-1, 1), -1);
}

INSTANTIATE_TEST_SUITE_P(Locales, GsmCharsetInLocale,
                         ::testing::Values(kLatin9Locale, kUtf8Locale));

struct HostCase {
    const char* locale;
    unsigned char host;
    int code;
    int extension;
};

class HostCharCases : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostCharCases, ConvertsBothWays) {
    const HostCase& c = GetParam();
    LocaleGuard guard(c.locale);
    REQUIRE_LOCALE(guard, c.locale);
    // Preset to -1, so the check sees the value the call wrote.
    int extension = -1;
    EXPECT_EQ(HostCharToGsm(static_cast<char>(c.host), &extension), c.code);
    EXPECT_EQ(extension, c.extension);
}

INSTANTIATE_TEST_SUITE_P(
    Named, HostCharCases,
    ::testing::Values(HostCase{kLatin9Locale, 0xC4, 0x5B, 0},  // Ä
                      HostCase{kLatin9Locale, 0xC0, 0x41, 0},  // À folds to A
                      HostCase{kLatin9Locale, 0xE7, 0x09, 0},  // ç folds to Ç
                      HostCase{kLatin9Locale, 0xA4, 0x65, 1},  // € (Latin-9 byte)
                      HostCase{kLatin9Locale, 0xA2, -1, 0},    // ¢ has no GSM form
                      HostCase{kLatin9Locale, 0xBD, -1, 0},    // œ
                      HostCase{kLatin9Locale, '@', 0x00, 0}, HostCase{kLatin9Locale, '$', 0x02, 0},
                      HostCase{kLatin9Locale, '_', 0x11, 0}, HostCase{kLatin9Locale, '[', 0x3C, 1},
                      HostCase{kLatin9Locale, '`', -1, 0},
                      HostCase{kUtf8Locale, 0xC4, -1, 0},  // a lead byte alone
                      HostCase{kUtf8Locale, 'A', 0x41, 0}, HostCase{kUtf8Locale, '|', 0x40, 1},
                      HostCase{kUtf8Locale, '\n', 0x0A, 0}));

struct GsmCase {
    const char* locale;
    int code;
    int escaped;
    int host;
};

class GsmCodeCases : public ::testing::TestWithParam<GsmCase> {};

TEST_P(GsmCodeCases, GivesHostByte) {
    const GsmCase& c = GetParam();
    LocaleGuard guard(c.locale);
    REQUIRE_LOCALE(guard, c.locale);
    EXPECT_EQ(GsmToHostChar(c.code, c.escaped), c.host);
}

INSTANTIATE_TEST_SUITE_P(
    Named, GsmCodeCases,
    ::testing::Values(GsmCase{kLatin9Locale, 0x5B, 0, 0xC4},  // Ä
                      GsmCase{kLatin9Locale, 0x65, 1, 0xA4},  // €
                      GsmCase{kLatin9Locale, 0x24, 0, -1},    // ¤ is not in Latin-9
                      GsmCase{kLatin9Locale, 0x10, 0, -1},    // Δ
                      GsmCase{kLatin9Locale, 0x41, 1, -1},    // no extension entry
                      GsmCase{kLatin9Locale, 0x00, 0, '@'},
                      GsmCase{kUtf8Locale, 0x5B, 0, -1},  // Ä needs two bytes
                      GsmCase{kUtf8Locale, 0x41, 0, 'A'}, GsmCase{kUtf8Locale, 0x65, 1, -1},
                      GsmCase{kUtf8Locale, 0x3C, 1, '['}, GsmCase{kUtf8Locale, 0x1B, 0, 0x1B}));

}  // namespace

namespace {

TEST(GsmCharset, FollowsALocaleChange) {
    LocaleGuard latin9(kLatin9Locale);
    REQUIRE_LOCALE(latin9, kLatin9Locale);
    // Under Latin-9 code 0x5B has a one-byte host form.
    EXPECT_EQ(GsmToHostChar(0x5B, 0), 0xC4);
    {
        LocaleGuard utf8(kUtf8Locale);
        REQUIRE_LOCALE(utf8, kUtf8Locale);
        EXPECT_EQ(GsmToHostChar(0x5B, 0), -1);
        // A null extension pointer is accepted.
        EXPECT_EQ(HostCharToGsm('\xC4', nullptr), -1);
    }
    // With the inner guard gone the old locale is back, and conversion follows it again at the
    // next call.
    EXPECT_EQ(GsmToHostChar(0x5B, 0), 0xC4);
    EXPECT_EQ(HostCharToGsm('\xC4', nullptr), 0x5B);
}

TEST(GsmCharset, AThreadLocaleIsHonoured) {
    LocaleGuard latin9(kLatin9Locale);
    REQUIRE_LOCALE(latin9, kLatin9Locale);
    // A separate locale object; the worker installs it with uselocale, so only that thread sees
    // UTF-8.
    locale_t utf8 = newlocale(LC_CTYPE_MASK, kUtf8Locale, static_cast<locale_t>(0));
    KITE_REQUIRE_INSTALLED(utf8 != static_cast<locale_t>(0), std::string("locale ") + kUtf8Locale);
    int inThread = 0;
    std::thread worker([&] {
        uselocale(utf8);
        inThread = GsmToHostChar(0x5B, 0);
        // Restores the global locale before the thread ends; freelocale runs only after join, when
        // no thread uses it.
        uselocale(LC_GLOBAL_LOCALE);
    });
    worker.join();
    freelocale(utf8);
    EXPECT_EQ(inThread, -1);
    // The main thread's result is unchanged by the worker's locale.
    EXPECT_EQ(GsmToHostChar(0x5B, 0), 0xC4);
}

}  // namespace
