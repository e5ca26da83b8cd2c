// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/kitectl/command_support.h"

#include "tools/kitectl/exit_status.h"
#include "tools/kitectl/result_text.h"
#include "tools/kitectl/secret_input.h"

std::string FailureNote(KtResult code) {
    return "not available: " + ResultText(code);
}

Value TextOrFailure(KtResult code, const char* text) {
    return code < 0 ? Value::Null(FailureNote(code)) : Value::Str(text);
}

Value IntOrFailure(KtResult code, long long value) {
    return code < 0 ? Value::Null(FailureNote(code)) : Value::Int(value);
}

Value NameOrFailure(KtResult code, const char* name) {
    return code < 0 ? Value::Null(FailureNote(code)) : Value::Str(name);
}

Value OperatorCodeField() {
    char digits[16] = {};
    const KtResult code = KtGetOperatorCode(digits, sizeof digits);
    if (code < 0) return Value::Null(FailureNote(code));
    return *digits ? Value::Str(digits) : Value::Null("none");
}

const char* PinStateText(int state) {
    static const char* const kTexts[] = {
        "unknown",   "READY",      "SIM PIN",     "SIM PUK",       "SIM PIN2",
        "SIM PUK2",  "PH-NET PIN", "PH-NET PUK",  "PH-NETSUB PIN", "PH-NETSUB PUK",
        "PH-SP PIN", "PH-SP PUK",  "PH-CORP PIN", "PH-CORP PUK",
    };
    if (state < 0 || state >= static_cast<int>(sizeof kTexts / sizeof kTexts[0])) return "unknown";
    return kTexts[state];
}

const char* TechnologyText(int technology) {
    switch (technology) {
        case 1:
            return "2G";
        case 2:
            return "3G";
        default:
            return "none";
    }
}

const char* SelectionModeText(int mode) {
    switch (mode) {
        case 0:
            return "automatic";
        case 1:
            return "manual";
        case 2:
            return "deregistered";
        case 3:
            return "format only";
        case 4:
            return "manual, automatic as fallback";
        default:
            return "unknown";
    }
}

bool IsPlainText(const std::string& text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

// A command run for another kitectl (context.hosted) never reads a terminal: the asking end filled
// every slot before handing the command over, so the value is taken from args as it stands.
bool RequireSecret(Context& context, const CommandEntry& entry, ParsedArgs& args, size_t slot,
                   std::string* value, int* status) {
    const SecretSlot& secret = entry.secrets.at(slot);
    std::string error;
    if (context.hosted) {
        // The asking kitectl filled every slot before it handed the command over.
        *value = SecretValue(args, secret);
        return true;
    }
    // On a failed fill the command's name prefixes the message, and the exit status becomes
    // ExitUsage; *value is then left untouched.
    if (!FillSecret(entry, args, secret, &error)) {
        *status = context.out.Refuse(entry.Name() + ": " + error, ExitUsage);
        return false;
    }
    *value = SecretValue(args, secret);
    return true;
}

// The message always goes through Text, and in JSON mode it is also printed as an object with done
// set to true, so a script can tell success from the structured output.
int ReportDone(Context& context, const std::string& message) {
    context.out.Text(message + "\n");
    if (context.out.Json()) {
        context.out.Print(Value::Object()
                              .Add("done", "", Value::Bool(true))
                              .Add("message", "", Value::Str(message)));
    }
    return ExitOk;
}
