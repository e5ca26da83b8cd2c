// SPDX-License-Identifier: GPL-2.0-or-later
// kitectl's tables line up on the terminal when names carry accents: the
// network scan in a UTF-8 and in an ISO 8859-15 locale, each kitectl run in
// its own locale against the simulated card.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "kitectl/kitectl_fixture.h"
#include "kitectl/kitectl_locale.h"
#include "support/locale_guard.h"

namespace {

class KitectlTableColumns : public KitectlTest {};

// UTF-8 text in another character set ("" when iconv has no such set).
std::string FromUtf8(const std::string& text, const char* charset) {
    iconv_t cd = iconv_open(charset, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return "";
    std::string out(text.size(), '\0');
    char* in = const_cast<char*>(text.data());
    char* to = out.data();
    size_t inLeft = text.size();
    size_t toLeft = out.size();
    const size_t rc = iconv(cd, &in, &inLeft, &to, &toLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1)) return "";
    out.resize(out.size() - toLeft);
    return out;
}

TEST_F(KitectlTableColumns, NetworkScanAlignsAccentedNames) {
    sim.Edit([](cardsim::CardState& s) {
        s.network.operators = {
            {"26201", "Wayfarer One", "WF1", 2},
            {"20801", "Télécom Süd", "TéS", 0},
            {"21401", "Señal Ñ", "SÑ", 2},
        };
    });
    const std::string expected =
        "Networks:\n"
        "  Code   Status     Name          Short  Technology\n"
        "  26201  current    Wayfarer One  WF1    3G\n"
        "  20801  available  Télécom Süd   TéS    2G\n"
        "  21401  available  Señal Ñ       SÑ     3G\n";
    struct Case {
        const char* locale;
        const char* charset;
    };
    for (const Case& c : {Case{kUtf8Locale, "UTF-8"}, Case{kLatin9Locale, "ISO-8859-15"}}) {
        SCOPED_TRACE(c.locale);
        KitectlLocale locale(c.locale);
        REQUIRE_LOCALE(locale, c.locale);
        const KitectlResult scan = Run({"networks", "scan"});
        ASSERT_EQ(scan.status, 0) << scan.err;
        EXPECT_EQ(scan.out, FromUtf8(expected, c.charset)) << scan.out;
    }
}

}  // namespace
