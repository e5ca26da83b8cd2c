// SPDX-License-Identifier: GPL-2.0-or-later
// info: who the card and the SIM are.
#include <cstdio>
#include <string>
#include <vector>

#include "kite/communicator/card_info.h"
#include "kite/kite.h"
#include "tools/kitectl/command_support.h"
#include "tools/kitectl/commands.h"
#include "tools/kitectl/exit_status.h"

namespace {

constexpr unsigned kTextSize = 256;

// Works with any library getter that fills a character buffer of a given size. The zeroed buffer
// and the result code go to TextOrFailure, so a getter that fails or writes nothing still yields a
// field.
Value TextField(KtResult (*query)(char*, unsigned)) {
    char text[kTextSize] = {};
    const KtResult code = query(text, sizeof text);
    return TextOrFailure(code, text);
}

// A negative result becomes a null carrying the failure note. Otherwise any non-zero flag reads as
// true.
Value FlagField(KtResult (*query)(int*)) {
    int flag = 0;
    const KtResult code = query(&flag);
    return code < 0 ? Value::Null(FailureNote(code)) : Value::Bool(flag != 0);
}

// The value is cast to unsigned and printed with at least four upper-case hex digits, e.g. 26
// becomes 0x001A.
std::string Hex(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
    return text;
}

// The card answers "+CNUM: "<name>","<number>",<type>": people want the
// number. An answer of another form is shown as it came.
Value OwnNumberField() {
    char text[kTextSize] = {};
    const KtResult code = KtGetOwnNumber(text, sizeof text);
    if (code < 0) return Value::Null(FailureNote(code));
    const std::string answer = text;
    std::vector<std::string> quoted;
    // Collects the text between each pair of quotes in turn, and a last quote without a partner
    // ends the scan. For +CNUM: "Me","+100",129 this yields Me and +100.
    for (size_t open = answer.find('"'); open != std::string::npos;) {
        const size_t close = answer.find('"', open + 1);
        if (close == std::string::npos) break;
        quoted.push_back(answer.substr(open + 1, close - open - 1));
        open = answer.find('"', close + 1);
    }
    // The second quoted piece is the number. When it is missing or empty, the whole answer is
    // shown without its leading spaces, and an empty or all-space answer becomes null.
    if (quoted.size() >= 2 && !quoted[1].empty()) return Value::Str(quoted[1]);
    const size_t start = answer.find_first_not_of(' ');
    return start == std::string::npos ? Value::Null("none") : Value::Str(answer.substr(start));
}

Value CardField() {
    PwCardInfo record = {};
    record.size = kPwCardInfoSize;
    const int status = KtGetCardInfo(&record);
    Value card = Value::Object();
    // A non-zero detection status leaves only that status in the card object, and none of the
    // other card queries run.
    if (status != 0) {
        card.Add("detection_status", "Detection status", Value::Int(status));
        return card;
    }
    card.Add("type", "Type", Value::Str(Hex(record.cardType)))
        .Add("port", "Command port", Value::Str(record.ports[PwPortApplication]));
    card.Add("recent_type", "Recent type", FlagField(KtIsRecentCardType));
    int removability = 0;
    const KtResult code = KtGetRemovabilityType(&removability);
    card.Add("removability", "Removability type", IntOrFailure(code, removability));
    card.Add("antenna_level", "Antenna level", FlagField(KtIsAntennaLevelSupported));
    card.Add("voice", "Voice", Value::Bool(KtIsVoiceSupported() != 0));
    card.Add("flag2_clear", "", Value::Bool(KtIsCardFlag2Clear() != 0));
    return card;
}

}  // namespace

KITECTL_COMMAND(RunInfo) {
    Value info = Value::Object();
    // Each field is queried on its own, so one failing query shows as a note in its own field
    // while the rest still print. The command returns ExitOk either way.
    info.Add("imei", "IMEI", TextField(KtGetImei))
        .Add("serial", "Serial number", TextField(KtGetSerialNumber))
        .Add("imsi", "IMSI", TextField(KtGetImsi))
        .Add("iccid", "ICCID", TextField(KtGetIccid))
        .Add("firmware", "Firmware", TextField(KtGetFirmwareVersion))
        .Add("hardware", "Hardware", TextField(KtGetHardwareVersion))
        .Add("model", "Model", TextField(KtGetModelName))
        .Add("own_number", "Own number", OwnNumberField())
        .Add("card", "Card", CardField());
    context.out.Print(info);
    return ExitOk;
}
