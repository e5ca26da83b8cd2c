// SPDX-License-Identifier: GPL-2.0-or-later
// bands, radio: the frequency bands the card may use and whether its radio
// is on.
#include <cctype>

#include "kite/kite.h"
#include "kite/operations/band_table.h"
#include "tools/kitectl/command_support.h"
#include "tools/kitectl/commands.h"
#include "tools/kitectl/exit_status.h"

namespace {

// "u2100" and "U2100" name the same band.
int BandBitOf(const std::string& word) {
    // Upper-cases a copy byte by byte. The cast to unsigned char keeps toupper defined for bytes
    // above 127.
    std::string upper = word;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A result of 0 means the word names no band, and ReadBandList relies on that.
    return GSM::BandBit(upper.c_str());
}

std::string BandNames() {
    // Names every band bit from 0 to kBandCount - 1, comma-separated, for the error text of an
    // unknown band.
    std::string names;
    for (int bit = 0; bit < GSM::kBandCount; ++bit) {
        names += (names.empty() ? "" : ", ") + std::string(GSM::BandName(1 << bit));
    }
    return names;
}

// "EGSM,u2100": the mask and the names as the card writes them.
bool ReadBandList(const std::string& list, int* mask, std::string* names, std::string* error) {
    *mask = 0;
    names->clear();
    size_t start = 0;
    // Splits on commas. The last word runs to the end of the string. Each word must name a band,
    // so the first unknown word, an empty one included, ends the parse with an error. For example,
    // "egsm,U2100" ORs two bits and gives the names as the card spells them. A band given twice
    // sets its bit only once.
    for (;;) {
        const size_t comma = list.find(',', start);
        const std::string word =
            list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // The mask is built by OR, so the order of the words in the list makes no difference to
        // it.
        const int bit = BandBitOf(word);
        if (bit == 0) {
            *error = "unknown band '" + word + "'; the bands are " + BandNames();
            return false;
        }
        *mask |= bit;
        *names += (names->empty() ? "" : ", ") + std::string(GSM::BandName(bit));
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

// Values 1 and 2 are the ones this tool treats as on and off. Any other value gets a neutral text
// rather than a guess.
const char* RadioText(int mode) {
    switch (mode) {
        case 1:
            return "on";
        case 2:
            return "off";
        default:
            return "neither on nor off";
    }
}

}  // namespace

KITECTL_CHECK(CheckBandsGet) {
    int mask = 0;
    std::string names;
    // With no band given the check passes, because the command then lists every supported band.
    return args.positionals.empty() || ReadBandList(args.positionals[0], &mask, &names, error);
}

KITECTL_CHECK(CheckBandsSet) {
    int mask = 0;
    std::string names;
    if (!ReadBandList(args.positionals[0], &mask, &names, error)) return false;
    // Positional 1 must be exactly "on" or "off". Upper case is not accepted here, unlike band
    // names.
    const std::string& state = args.positionals[1];
    if (state == "on" || state == "off") return true;
    *error = "say 'on' or 'off', not '" + state + "'";
    return false;
}

KITECTL_COMMAND(RunBandsGet) {
    if (!args.positionals.empty()) {
        // CheckBandsGet parsed this word with the same lookup, so the bit is a known band.
        const int bit = BandBitOf(args.positionals[0]);
        int supported = 0, enabled = 0;
        const KtResult code = KtGetBandState(bit, &supported, &enabled);
        if (code < 0) return context.out.Fail("reading the band failed", code);
        context.out.Print(Value::Object()
                              .Add("band", "Band", Value::Str(GSM::BandName(bit)))
                              .Add("supported", "Supported", Value::Bool(supported != 0))
                              .Add("enabled", "Enabled", Value::Bool(enabled != 0)));
        return ExitOk;
    }
    int supported = 0, enabled = 0;
    const KtResult code = KtGetBandStates(&supported, &enabled);
    if (code < 0) return context.out.Fail("reading the bands failed", code);
    Value bands = Value::Array();
    for (int bit = 0; bit < GSM::kBandCount; ++bit) {
        const int mask = 1 << bit;
        // Bands the card does not support are left out of the list, but the raw masks are printed
        // in full below.
        if ((supported & mask) == 0) continue;
        bands.Push(Value::Object()
                       .Add("band", "Band", Value::Str(GSM::BandName(mask)))
                       .Add("enabled", "Enabled", Value::Bool((enabled & mask) != 0)));
    }
    context.out.Print(Value::Object()
                          .Add("supported_mask", "", Value::Int(supported))
                          .Add("enabled_mask", "", Value::Int(enabled))
                          .Add("bands", "Bands", bands));
    return ExitOk;
}

KITECTL_COMMAND(RunBandsSet) {
    int mask = 0;
    std::string names, unused;
    // CheckBandsSet ran ReadBandList on this same text, so only the mask and the names are used
    // here. The list has at least one known band, so the mask is never 0.
    ReadBandList(args.positionals[0], &mask, &names, &unused);
    const int state = args.positionals[1] == "on" ? 1 : 0;
    // One band goes through the single-band function; several through the
    // mask function, which stops at the first band the card refuses.
    const bool single = (mask & (mask - 1)) == 0;
    const KtResult code = single ? KtSetBandState(mask, state) : KtSetBandStates(mask, state);
    if (code < 0) return context.out.Fail("changing the bands failed", code);
    return ReportDone(context, "Bands " + names + (state ? " enabled." : " disabled."));
}

KITECTL_COMMAND(RunBandsAll) {
    const KtResult code = KtEnableAllBands();
    if (code < 0) return context.out.Fail("enabling all bands failed", code);
    return ReportDone(context, "All bands enabled.");
}

KITECTL_COMMAND(RunRadioState) {
    Value report = Value::Object();
    int functionality = 0;
    KtResult code = KtGetPhoneFunctionality(&functionality);
    // A failed read becomes a noted null field, so the air-interface line is still attempted.
    report.Add("functionality", "Radio (+CFUN)", NameOrFailure(code, RadioText(functionality)));
    int air = 0;
    code = KtGetAirInterfaceMode(&air);
    // A card without an air-interface switch is reported as not supported rather than as a
    // failure.
    report.Add("air_interface", "Air interface",
               code == KtErrorNotSupported ? Value::Null("not supported by this card")
                                           : NameOrFailure(code, RadioText(air)));
    context.out.Print(report);
    return ExitOk;
}

KITECTL_COMMAND(RunRadioSwitch) {
    // The second command word is the direction. Anything other than "on" switches off.
    const bool on = entry.words[1] == "on";
    // --air picks the air-interface switch instead of the phone functionality (+CFUN) switch.
    const bool air = args.Has("--air");
    // The library waits until the registration has followed the change (up
    // to 30 s).
    context.out.Progress(std::string("Switching the radio ") + (on ? "on" : "off") + "...");
    const KtResult code =
        air ? KtSetAirInterfaceMode(on ? 1 : 0) : KtSetPhoneFunctionality(on ? 1 : 0);
    // The progress line is ended before either outcome is printed.
    context.out.EndProgress();
    if (code < 0) return context.out.Fail("switching the radio failed", code);
    return ReportDone(context, std::string("Radio ") + (on ? "on." : "off."));
}
