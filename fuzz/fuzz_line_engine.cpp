// SPDX-License-Identifier: GPL-2.0-or-later
// Feeds arbitrary bytes to the line engine as the receiver thread would,
// then reads whatever was queued with the answer readers, the way commands
// and unsolicited handlers read real answers. Only result codes may come
// out; no crash, overrun or hang.
//
// Input: the first byte switches quote mode (bit 0); the rest is the byte
// stream. Reader choices are taken from the stream itself.
#include <cstddef>
#include <cstdint>

#include "kite/device/unsolicited_table.h"
#include "kite/frame/result.h"
#include "kite/transport/modem.h"

namespace {

// Reads the fields an unsolicited handler or a command would read; which
// ones comes from selector.
void ReadFields(GSM::Line& line, unsigned selector) {
    int number = 0;
    KtString text;
    for (int field = 0; field < 6; ++field, selector >>= 2) {
        switch (selector & 3) {
            case 0:
                line.ReadInt(GSM::IntTarget::Optional(number, -1));
                break;
            case 1:
                line.ReadQuoted(text, 1);
                break;
            case 2:
                line.OptionalChar(',');
                break;
            default:
                line.ReadRest(text);
                line.ReadInt(number);
                break;
        }
    }
}

// The engine with the card's unsolicited table; the handler parses the line.
class FuzzModem : public GSM::Modem {
  public:
    ~FuzzModem() override {
        if (IsOpen() || IsRunning()) Close();
    }
    int MatchUnsolicited(const char* text, int length) const override {
        return GSM::MatchUnsolicitedPrefix(text, length);
    }
    int HasSecondLine(int type) const override { return GSM::UnsolicitedHasSecondLine(type); }
    void HandleUnsolicited(GSM::AnswerLine& line, int type) override {
        line.SetPosition(0);
        ReadFields(line, static_cast<unsigned>(type) * 2654435761u);
    }
    void OnDriverReleased() override {}
};

// Reads the queue empty with the command layer's readers.
void DrainWithReaders(FuzzModem& modem, const uint8_t* data, size_t size) {
    size_t pick = 0;
    while (modem.Answers().Count() > 0) {
        const int before = modem.Answers().Count();
        modem.SetTimeoutMs(0);
        const unsigned selector = size > 0 ? data[pick++ % size] : 0;
        try {
            int number = 0;
            KtString text;
            switch (selector % 7) {
                case 0:
                    modem.Expect("+C");
                    modem.ReadInt(number);
                    break;
                case 1:
                    modem.ReadQuoted(text);
                    break;
                case 2:
                    modem.ExpectChar(',');
                    break;
                case 3:
                    modem.ReadRest(text);
                    modem.SkipLine();
                    break;
                case 4:
                    ReadFields(modem.NextLine(), selector * 2654435761u);
                    modem.SkipLine();
                    break;
                case 5:
                    modem.HasFinal();
                    modem.SkipLine();
                    break;
                default:
                    modem.End();
                    break;
            }
        } catch (KtResult) {
            // A reader that failed took the answer with it; a final result
            // that ended a read stays queued.
        }
        // Every round must consume something, or the loop would never end.
        if (modem.Answers().Count() >= before) modem.SkipLine();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    FuzzModem modem;
    modem.SetQuoteMode(data[0] & 1);
    for (size_t i = 1; i < size; ++i) modem.OnRxChar(static_cast<char>(data[i]));
    DrainWithReaders(modem, data, size);
    return 0;
}
