// SPDX-License-Identifier: GPL-2.0-or-later
// Whatever arrives on the port, the engine stays within its bounds and the
// readers end with a result code.
#include <gtest/gtest.h>

#include <random>

#include "kite/frame/result.h"
#include "transport_support.h"

namespace transport_test {
namespace {

// Bytes that steer the engine, fragments of real lines, and noise.
std::string RandomChunk(std::mt19937& random) {
    // Line ends, quote, prompt, escape, NUL and 0xFF, plus result codes and unsolicited heads with
    // partial or odd numbers. NUL is built with std::string(1, '\0') because a literal would end
    // at it.
    static const std::string kPieces[] = {
        "\r",       "\n",      "\r\n",   "\"",           "> ",
        ">",        " ",       ";",      "\x1b",         std::string(1, '\0'),
        "\xff",     "OK",      "ERROR",  "+CME ERROR: ", "+CMS ERROR: 3",
        "+CMT: ,5", "+CDS: 2", "RING",   "_OSIGQ: 3,99", "+CREG: 1",
        "12",       ",",       "AT+CSQ", "+CSQ: "};
    const int kinds = sizeof kPieces / sizeof kPieces[0];
    // There are 24 pieces, so pick has 28 outcomes: 0..23 return a piece, 24 a noise run of 1 to
    // 1500 random bytes, and 25..27 a short run of 1 to 8 bytes.
    std::uniform_int_distribution<int> pick(0, kinds + 3);
    const int choice = pick(random);
    if (choice < kinds) return kPieces[choice];
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> size(1, choice == kinds ? 1500 : 8);
    std::string noise(size(random), '\0');
    for (char& c : noise) c = static_cast<char>(byte(random));
    return noise;
}

// Reads whatever is queued with every reader; only result codes may come out.
void ReadEverything(TestModem& modem, std::mt19937& random) {
    // Eight readers; 7 falls to the default, HasFinal.
    std::uniform_int_distribution<int> reader(0, 7);
    // Drains until nothing is queued; the guard caps a round at 10000 reads, so a reader that
    // consumes nothing cannot loop forever.
    for (int guard = 0; modem.Answers().Count() > 0 && guard < 10000; ++guard) {
        modem.SetTimeoutMs(0);
        ASSERT_LE(modem.Answers().Count(), 10000);
        try {
            int value = 0;
            KtString text;
            switch (reader(random)) {
                case 0:
                    modem.Expect("+C");
                    break;
                case 1:
                    modem.ReadInt(value);
                    break;
                case 2:
                    modem.ReadQuoted(text, 1);
                    break;
                case 3:
                    modem.ExpectChar(',');
                    break;
                case 4:
                    modem.ReadRest(text);
                    // ReadRest must never return more text than the line buffer holds.
                    ASSERT_LT(text.Length(), GSM::LineFramer::kCapacity + 1);
                    break;
                case 5:
                    modem.SkipLine();
                    break;
                case 6:
                    modem.End();
                    break;
                default:
                    modem.HasFinal();
                    break;
            }
        } catch (KtResult code) {
            ASSERT_LT(code, 0);
        }
    }
}

TEST(BadInput, RandomBytesNeverBreakTheEngine) {
    // A fixed seed feeds the same bytes on every run, so a failure reproduces.
    std::mt19937 random(20240607);
    TestModem modem;
    std::uniform_int_distribution<int> percent(0, 99);
    size_t fed = 0;
    while (fed < 2000000) {
        const std::string chunk = RandomChunk(random);
        modem.Feed(chunk);
        fed += chunk.size();
        // Of each 100 rolls, 0–1 set quote mode (on only when nothing is queued) and drain, 2
        // flushes with reset and drains, 3–9 only drain, and the rest let bytes pile up.
        const int roll = percent(random);
        if (roll < 2) modem.SetQuoteMode(!modem.Answers().Count());
        if (roll == 2) modem.Flush(1);
        if (roll < 10) ReadEverything(modem, random);
    }
    // No line handed to an unsolicited handler may exceed the line buffer.
    for (const auto& handled : modem.Handled()) {
        ASSERT_LE(handled.second.size(), static_cast<size_t>(GSM::LineFramer::kCapacity));
    }
}

}  // namespace
}  // namespace transport_test
