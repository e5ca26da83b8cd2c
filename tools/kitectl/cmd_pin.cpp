// SPDX-License-Identifier: GPL-2.0-or-later
// pin: the SIM's lock. Every command that sends a PIN or PUK first shows how
// many attempts are left and refuses to spend the last one unless --force
// is given: a wrong last PIN blocks the SIM, a wrong last PUK destroys it.
#include "kite/device/device_types.h"
#include "kite/kite.h"
#include "kite/operations/sim_pin_text.h"
#include "tools/kitectl/command_support.h"
#include "tools/kitectl/commands.h"
#include "tools/kitectl/exit_status.h"
#include "tools/kitectl/secret_input.h"

namespace {

// Selects which of the two counters that KtGetPinRetryCounters fills in MaySend checks, and which
// secret its refusal names.
enum class Counter { Pin, Puk };

// Both counters from one library call. When code is negative, pin and puk are not valid and must
// not be shown.
struct Attempts {
    KtResult code = 0;
    int pin = 0;
    int puk = 0;
};

// Reads the counters fresh on every call, so the figures shown after a failed attempt already
// count that attempt.
Attempts ReadAttempts() {
    Attempts attempts;
    attempts.code = KtGetPinRetryCounters(&attempts.pin, &attempts.puk);
    return attempts;
}

std::string AttemptsLine(const Attempts& attempts) {
    return "Attempts left: PIN " + std::to_string(attempts.pin) + ", PUK " +
           std::to_string(attempts.puk);
}

// Shows the counters; returns false (with *status set) when sending would
// spend the last attempt, or when the counters cannot be read, unless forced.
bool MaySend(Context& context, const ParsedArgs& args, Counter counter, int* status) {
    // The counters are read and shown before any secret is asked for or read, so a refusal comes
    // before anything is typed.
    const Attempts attempts = ReadAttempts();
    const bool forced = args.Has("--force");
    const char* what = counter == Counter::Pin ? "PIN" : "PUK";
    if (attempts.code < 0) {
        context.out.Note("kitectl: the attempts left cannot be read: " +
                         FailureNote(attempts.code));
        // With --force an unreadable counter does not stop the command. The note above is still
        // shown.
        if (forced) return true;
        *status = context.out.Refuse(
            std::string("not sending the ") + what +
                " without knowing the attempts left; use --force to send it anyway",
            ExitRefused);
        return false;
    }
    context.out.Note(AttemptsLine(attempts));
    const int left = counter == Counter::Pin ? attempts.pin : attempts.puk;
    // Only a counter above 1 passes without --force. For example, pin == 1 is refused with "only
    // one attempt is left, and a wrong PIN blocks the SIM". pin == 0 or less is refused with "no
    // attempt is left". --force lets both through.
    if (left > 1 || forced) return true;
    *status = context.out.Refuse(
        std::string("not sending the ") + what + ": " +
            (left == 1 ? "only one attempt is left, and a wrong " + std::string(what) +
                             (counter == Counter::Pin ? " blocks the SIM"
                                                      : " makes the SIM unusable for good")
                       : "no attempt is left") +
            "; use --force to send it anyway",
        ExitRefused);
    return false;
}

// After a failed attempt people want to know where they stand.
void ShowAttemptsAfterFailure(Context& context) {
    // Done only as extra information. If the counters cannot be read now, nothing more is printed.
    const Attempts attempts = ReadAttempts();
    if (attempts.code >= 0) context.out.Note(AttemptsLine(attempts));
}

bool ValidPin(const std::string& pin) {
    return GSM::IsValidPin(pin.c_str());
}

// Returns the usage status. Only the exact word "PUK" gets the 8-digit rule, so "new PIN" and
// "current PIN" are told 4 to 8 digits.
int BadSecret(Context& context, const CommandEntry& entry, const char* what) {
    return context.out.Usage(
        entry.Name() + ": the " + std::string(what) +
        (std::string(what) == "PUK" ? " must be 8 digits" : " must be 4 to 8 digits"));
}

// Secrets given on the command line are checked before the card is asked
// anything; what is typed later is checked when it is read.
bool GivenSecretsValid(const ParsedArgs& args, int first, int last, int pukPosition,
                       std::string* error) {
    // Checks positionals first..last, stopping at the end of the list, so a secret left off the
    // command line is skipped here. pukPosition -1 means none of them is a PUK. For example,
    // CheckPinPuk (0, 1, 0) checks positional 0 as a PUK and positional 1 as a PIN.
    for (int i = first; i <= last && i < static_cast<int>(args.positionals.size()); ++i) {
        const char* text = args.positionals[static_cast<size_t>(i)].c_str();
        if (!(i == pukPosition ? GSM::IsValidPuk(text) : GSM::IsValidPin(text))) {
            *error = "a PIN is 4 to 8 digits and a PUK 8 digits";
            return false;
        }
    }
    return true;
}

// The state starts as PinUnknown, so that is the result if the library does not write it. The
// caller must check *code before trusting it.
int PinState(KtResult* code) {
    int state = GSM::PinUnknown;
    *code = KtGetPinState(&state);
    return state;
}

}  // namespace

KITECTL_CHECK(CheckPinEnter) {
    return GivenSecretsValid(args, 0, 0, -1, error);
}

KITECTL_CHECK(CheckPinPuk) {
    // pin puk: the PUK first, then the new PIN.
    return GivenSecretsValid(args, 0, 1, 0, error);
}

KITECTL_CHECK(CheckPinChange) {
    return GivenSecretsValid(args, 0, 1, -1, error);
}

// Positional 0 is the on/off word and positional 1 the PIN. A word other than exactly "on" or
// "off" fails before the PIN is looked at.
KITECTL_CHECK(CheckPinLock) {
    const std::string& choice = args.positionals[0];
    if (choice != "on" && choice != "off") {
        *error = "say 'on' or 'off', not '" + choice + "'";
        return false;
    }
    return GivenSecretsValid(args, 1, 1, -1, error);
}

KITECTL_COMMAND(RunPinState) {
    Value report = Value::Object();
    KtResult code = 0;
    const int state = PinState(&code);
    // Without the PIN state the report stops here. Later read failures only become null fields in
    // the report.
    if (code < 0) return context.out.Fail("reading the PIN state failed", code);
    report.Add("pin_state", "PIN state", Value::Str(PinStateText(state)))
        .Add("pin_state_code", "", Value::Int(state));
    int locked = 0;
    code = KtGetPinLockState(&locked);
    report.Add("pin_lock", "PIN lock",
               code < 0 ? Value::Null(FailureNote(code)) : Value::Bool(locked != 0));
    const Attempts attempts = ReadAttempts();
    // Both counters come from one call, so one failure nulls both fields.
    report.Add("pin_attempts", "PIN attempts left", IntOrFailure(attempts.code, attempts.pin))
        .Add("puk_attempts", "PUK attempts left", IntOrFailure(attempts.code, attempts.puk));
    int sim = 0;
    code = KtGetSimState(&sim);
    report.Add("sim", "SIM", NameOrFailure(code, GSM::SimStateName(sim)));
    context.out.Print(report);
    return ExitOk;
}

KITECTL_COMMAND(RunPinEnter) {
    KtResult code = 0;
    const int state = PinState(&code);
    if (code < 0) return context.out.Fail("reading the PIN state failed", code);
    // Nothing is sent when the SIM is already unlocked, so no attempt can be spent.
    if (state == GSM::PinReady) return ReportDone(context, "The SIM is unlocked already.");
    // A blocked SIM takes no PIN, so sending one would not help. The refusal uses ExitFailed, not
    // ExitRefused, because --force cannot change it.
    if (state == GSM::SimPuk) {
        return context.out.Refuse("the SIM is blocked: unblock it with 'kitectl pin puk'",
                                  ExitFailed);
    }
    int status = ExitOk;
    if (!MaySend(context, args, Counter::Pin, &status)) return status;
    std::string pin;
    if (!RequireSecret(context, entry, args, 0, &pin, &status)) return status;
    if (!ValidPin(pin)) return BadSecret(context, entry, "PIN");
    // Only reached after MaySend allowed it and the PIN passed the format check, so a malformed
    // PIN never costs an attempt.
    code = KtEnterPin(pin.c_str());
    if (code < 0) {
        // The failure status is kept so that it, not the status of the counter note, is the exit
        // status.
        const int failed = context.out.Fail("the PIN was not accepted", code);
        ShowAttemptsAfterFailure(context);
        return failed;
    }
    return ReportDone(context, "PIN accepted; the SIM is unlocked.");
}

KITECTL_COMMAND(RunPinPuk) {
    KtResult code = 0;
    const int state = PinState(&code);
    if (code < 0) return context.out.Fail("reading the PIN state failed", code);
    // The PUK is sent only while the SIM is in the PUK state. In any other state the refusal names
    // that state.
    if (state != GSM::SimPuk) {
        return context.out.Refuse(
            std::string("the SIM does not ask for its PUK (PIN state ") + PinStateText(state) + ")",
            ExitFailed);
    }
    int status = ExitOk;
    // The PUK counter is checked here, not the PIN counter, because a wrong PUK is what counts
    // down.
    if (!MaySend(context, args, Counter::Puk, &status)) return status;
    std::string puk, pin;
    if (!RequireSecret(context, entry, args, 0, &puk, &status)) return status;
    // The PUK is checked before the new PIN is asked for, so a malformed PUK fails without a
    // second prompt.
    if (!GSM::IsValidPuk(puk.c_str())) return BadSecret(context, entry, "PUK");
    if (!RequireSecret(context, entry, args, 1, &pin, &status)) return status;
    if (!ValidPin(pin)) return BadSecret(context, entry, "new PIN");
    code = KtEnterPuk(puk.c_str(), pin.c_str());
    if (code < 0) {
        const int failed = context.out.Fail("the PUK was not accepted", code);
        ShowAttemptsAfterFailure(context);
        return failed;
    }
    return ReportDone(context, "PUK accepted; the new PIN is set and the SIM is unlocked.");
}

KITECTL_COMMAND(RunPinChange) {
    int status = ExitOk;
    // There is no PIN-state check here. The current PIN is sent, so the PIN counter is the one
    // guarded.
    if (!MaySend(context, args, Counter::Pin, &status)) return status;
    std::string oldPin, newPin;
    if (!RequireSecret(context, entry, args, 0, &oldPin, &status)) return status;
    if (!ValidPin(oldPin)) return BadSecret(context, entry, "current PIN");
    if (!RequireSecret(context, entry, args, 1, &newPin, &status)) return status;
    if (!ValidPin(newPin)) return BadSecret(context, entry, "new PIN");
    const KtResult code = KtChangePin(oldPin.c_str(), newPin.c_str());
    if (code < 0) {
        const int failed = context.out.Fail("changing the PIN failed", code);
        ShowAttemptsAfterFailure(context);
        return failed;
    }
    return ReportDone(context, "PIN changed.");
}

KITECTL_COMMAND(RunPinLock) {
    const std::string choice = args.positionals[0];  // a copy: reading the PIN adds to the list
    int status = ExitOk;
    if (!MaySend(context, args, Counter::Pin, &status)) return status;
    std::string pin;
    if (!RequireSecret(context, entry, args, 0, &pin, &status)) return status;
    if (!ValidPin(pin)) return BadSecret(context, entry, "PIN");
    // Any choice other than "on" sends 0. CheckPinLock has already limited the choice to "on" or
    // "off".
    const KtResult code = KtSetPinLock(choice == "on" ? 1 : 0, pin.c_str());
    if (code < 0) {
        const int failed = context.out.Fail("changing the PIN lock failed", code);
        ShowAttemptsAfterFailure(context);
        return failed;
    }
    return ReportDone(context, choice == "on"
                                   ? "PIN lock on: the SIM asks for its PIN at power-on."
                                   : "PIN lock off: the SIM no longer asks for its PIN.");
}
