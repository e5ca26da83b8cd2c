// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/lib/command_input.h"

#include <cctype>

namespace cardsim {
namespace {

// Ctrl-Z ends message data and ESC cancels it; both matter only while the assembler waits for a
// PDU.
constexpr char kCtrlZ = 0x1A;
constexpr char kEsc = 0x1B;

// Characters that open an extended command, which runs to the next unquoted ';' instead of being
// one letter plus digits.
bool IsExtendedStart(char c) {
    return c == '+' || c == '_' || c == '$' || c == '*' || c == '%';
}

char Upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsAlpha(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

// An extended command runs to the next ';' outside quotes. Its name (up to '=',
// '?' or the end) is case-insensitive and given back in upper case.
std::string TakeExtended(const std::string& rest, size_t* pos) {
    std::string cmd;
    bool inQuotes = false;
    bool inName = true;
    for (; *pos < rest.size(); ++*pos) {
        char c = rest[*pos];
        if (c == '"') inQuotes = !inQuotes;
        // The quote test runs first, so in +CMGW="a;b" the ';' stays inside the command; *pos is
        // left just past the ';' so the caller resumes at the next command.
        if (c == ';' && !inQuotes) {
            ++*pos;
            break;
        }
        // From the first '=' or '?' on the case is kept, so +cpin="abc" becomes +CPIN="abc".
        if (c == '=' || c == '?') inName = false;
        cmd.push_back(inName ? Upper(c) : c);
    }
    return cmd;
}

}  // namespace

// Works byte by byte and keeps a partial line in buffer_ between calls, so a command split over
// several writes still comes out as one event.
std::vector<InputEvent> CommandAssembler::Feed(const std::string& bytes) {
    std::vector<InputEvent> events;
    for (char c : bytes) {
        // In PDU mode CR and LF are dropped and all else up to Ctrl-Z or ESC is collected; the
        // mode ends after one message, so each new prompt needs ExpectPdu again.
        if (pduMode_) {
            if (c == kCtrlZ || c == kEsc) {
                events.push_back(
                    {c == kCtrlZ ? InputEvent::Kind::Pdu : InputEvent::Kind::PduCancelled,
                     buffer_});
                buffer_.clear();
                pduMode_ = false;
            } else if (c != '\r' && c != '\n') {
                buffer_.push_back(c);
            }
            continue;
        }
        if (c == '\r') {
            // A line that outgrew kMaxLine gives one Overflow event with no text; the flag clears
            // at the CR so the next line starts afresh, and an empty line gives no event.
            if (overflow_) {
                events.push_back({InputEvent::Kind::Overflow, ""});
            } else if (!buffer_.empty()) {
                events.push_back({InputEvent::Kind::CommandLine, buffer_});
            }
            buffer_.clear();
            overflow_ = false;
            continue;
        }
        // An LF inside a line is kept; only one that arrives with an empty buffer is dropped.
        if (c == '\n' && buffer_.empty()) continue;  // the LF after a CR
        // Bytes past kMaxLine are discarded, so a 5000-byte line never stores more than 4096 bytes
        // before its CR turns it into Overflow.
        if (buffer_.size() >= kMaxLine) {
            overflow_ = true;
            continue;
        }
        buffer_.push_back(c);
    }
    return events;
}

std::optional<std::vector<std::string>> SplitCommandLine(const std::string& line) {
    size_t start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\n')) ++start;
    if (line.size() < start + 2 || Upper(line[start]) != 'A' || Upper(line[start + 1]) != 'T') {
        return std::nullopt;
    }
    std::string rest = line.substr(start + 2);
    std::vector<std::string> commands;
    size_t pos = 0;
    while (pos < rest.size()) {
        char c = rest[pos];
        // Separators are skipped, so "ATE0;V1" and "ATE0 V1" both give {"E0", "V1"}.
        if (c == ' ' || c == ';') {
            ++pos;
        } else if (IsExtendedStart(c)) {
            commands.push_back(TakeExtended(rest, &pos));
        } else if (Upper(c) == 'D') {
            // D takes the rest of the line, ';' included, because a dial string holds characters
            // the other branches would reject.
            commands.push_back("D" + rest.substr(pos + 1));  // dialling takes the rest
            pos = rest.size();
        } else if (c == '&' || IsAlpha(c)) {
            // Basic command: [&]letter, then digits, or for S registers "=n" / "?".
            std::string cmd(1, Upper(c));
            ++pos;
            if (c == '&') {
                // An '&' with no letter after it makes the whole line unsplittable.
                if (pos >= rest.size() || !IsAlpha(rest[pos])) return std::nullopt;
                cmd.push_back(Upper(rest[pos++]));
            }
            while (pos < rest.size() && IsDigit(rest[pos])) cmd.push_back(rest[pos++]);
            // '?' is checked before '=', so "S0?" and "S0=5" come out whole from "ATS0?" and
            // "ATS0=5".
            if (pos < rest.size() && rest[pos] == '?') cmd.push_back(rest[pos++]);
            if (pos < rest.size() && rest[pos] == '=') {
                cmd.push_back(rest[pos++]);
                while (pos < rest.size() && IsDigit(rest[pos])) cmd.push_back(rest[pos++]);
            }
            commands.push_back(cmd);
        } else {
            // Any other character, such as a digit with no letter before it, rejects the whole
            // line.
            return std::nullopt;
        }
    }
    return commands;
}

}  // namespace cardsim
