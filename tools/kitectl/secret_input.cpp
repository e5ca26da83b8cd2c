// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/kitectl/secret_input.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The terminal's settings while echo is off, for the interrupt handler to put
// back (tcsetattr may be called from a signal handler).
int gTerminal = -1;
// gTerminal is -1 whenever echo is on, so the handler then leaves the terminal as it is.
struct termios gSaved;

void RestoreAndDie(int signalNumber) {
    // The settings are put back before the default action is restored and the signal raised again,
    // so the process ends as that signal would end it, with echo on.
    if (gTerminal >= 0) tcsetattr(gTerminal, TCSAFLUSH, &gSaved);
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

bool ReadLine(int fd, std::string* line) {
    line->clear();
    char c = 0;
    for (;;) {
        const ssize_t n = read(fd, &c, 1);
        // An interrupted read is retried instead of ending the line.
        if (n < 0 && errno == EINTR) continue;
        // At end of input or on an error a partial line still counts, but nothing read at all is a
        // failure.
        if (n <= 0) return !line->empty();
        if (c == '\n') break;
        line->push_back(c);
        // A line over 256 bytes is refused at once, the rest of it left unread.
        if (line->size() > 256) return false;
    }
    // A line ended with CR LF loses the CR too.
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return true;
}

bool ReadFromTerminal(int tty, const std::string& prompt, std::string* value) {
    (void)!write(tty, prompt.data(), prompt.size());
    struct termios quiet;
    if (tcgetattr(tty, &gSaved) != 0) return false;
    quiet = gSaved;
    // Clearing ECHONL keeps even the final line feed unechoed; the line end is written after the
    // read instead.
    quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
    // gTerminal is set and the handlers are installed before echo goes off, so an interrupt at any
    // point after that finds the saved settings.
    gTerminal = tty;
    struct sigaction restore = {}, oldInt = {}, oldTerm = {}, oldHup = {};
    restore.sa_handler = RestoreAndDie;
    sigaction(SIGINT, &restore, &oldInt);
    sigaction(SIGTERM, &restore, &oldTerm);
    sigaction(SIGHUP, &restore, &oldHup);
    // TCSAFLUSH discards input received but not yet read, so typing before the prompt cannot
    // become part of the secret.
    tcsetattr(tty, TCSAFLUSH, &quiet);
    const bool read = ReadLine(tty, value);
    tcsetattr(tty, TCSAFLUSH, &gSaved);
    gTerminal = -1;
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    sigaction(SIGHUP, &oldHup, nullptr);
    (void)!write(tty, "\n", 1);
    return read;
}

bool ReadSecret(const SecretSlot& slot, std::string* value, std::string* error) {
    // Without a terminal the secret is one line of standard input, with no prompt and no
    // confirmation; each further secret takes the next line.
    if (!isatty(STDIN_FILENO)) {
        if (!ReadLine(STDIN_FILENO, value)) {
            *error = std::string("no ") + slot.prompt + " on standard input";
            return false;
        }
        return true;
    }
    // The controlling terminal is asked directly, so prompts and typing stay off a redirected
    // standard output or error.
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) {
        *error = std::string("cannot open the terminal to ask for the ") + slot.prompt;
        return false;
    }
    bool ok = ReadFromTerminal(tty, std::string("Enter ") + slot.prompt + ": ", value);
    if (ok && slot.confirm) {
        std::string again;
        ok = ReadFromTerminal(tty, std::string("Repeat ") + slot.prompt + ": ", &again);
        // A mismatch has its own error message, and the terminal is closed before returning.
        if (ok && again != *value) {
            close(tty);
            *error = std::string("the two entries of the ") + slot.prompt + " differ";
            return false;
        }
    }
    close(tty);
    // Any failed read, first entry or repeat, gives the same "no … entered" error.
    if (!ok) *error = std::string("no ") + slot.prompt + " entered";
    return ok;
}

bool Needed(const ParsedArgs& args, const SecretSlot& slot) {
    // A slot with onlyWith is asked only when that option was given.
    return slot.onlyWith == nullptr || args.Has(slot.onlyWith);
}

bool Present(const ParsedArgs& args, const SecretSlot& slot) {
    // A negative position marks an option slot; a positional slot is present when the positionals
    // reach past its position.
    if (slot.position < 0) return args.Has(slot.option);
    return static_cast<int>(args.positionals.size()) > slot.position;
}

}  // namespace

std::string SecretValue(const ParsedArgs& args, const SecretSlot& slot) {
    if (slot.position < 0) return args.Get(slot.option);
    // An absent positional secret reads as the empty string.
    return Present(args, slot) ? args.positionals[static_cast<size_t>(slot.position)] : "";
}

bool FillSecret(const CommandEntry& entry, ParsedArgs& args, const SecretSlot& slot,
                std::string* error) {
    // A secret that is not needed, or that was given on the command line, is never asked.
    if (!Needed(args, slot) || Present(args, slot)) return true;
    if (slot.position >= 0) {
        // Positional secrets come in order: fill the ones before it first.
        for (const SecretSlot& earlier : entry.secrets) {
            // Each earlier positional slot is filled by the same rules, so positional secrets are
            // asked in position order.
            if (earlier.position >= 0 && earlier.position < slot.position &&
                !FillSecret(entry, args, earlier, error)) {
                return false;
            }
        }
        // The value is appended, so the positionals must end just before this slot: a slot at
        // position 2 needs exactly two, and one means an ordinary argument is missing.
        if (static_cast<int>(args.positionals.size()) != slot.position) {
            *error = entry.Name() + ": the arguments before the " + slot.prompt + " are missing";
            return false;
        }
    }
    std::string value;
    if (!ReadSecret(slot, &value, error)) return false;
    if (slot.position < 0) {
        args.options[slot.option] = value;
    } else {
        args.positionals.push_back(value);
    }
    return true;
}

bool FillAllSecrets(const CommandEntry& entry, ParsedArgs& args, std::string* error) {
    // Slots are filled in the entry's order, and the first failure stops the rest with its error
    // kept.
    for (const SecretSlot& slot : entry.secrets) {
        if (!FillSecret(entry, args, slot, error)) return false;
    }
    return true;
}
