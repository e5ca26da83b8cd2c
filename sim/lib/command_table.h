// SPDX-License-Identifier: GPL-2.0-or-later
// The card's command dispatch: a table of {pattern, handler}. Each area of the
// card (basic settings, SIM, network, packet data, identity, voice, messages)
// registers its own entries from its own file; the card looks a command up here.
//
// Patterns are matched against one command of a line, without "AT", with its
// name in upper case ("+CPIN?", "+COPS=3,0", "E0", "D+4912345;"):
//   "+CPIN?"   matches exactly that command;
//   "+CPIN=*"  matches every command that begins with "+CPIN=" (the rest is the
//              request's args).
// When several entries match, the one with the longest literal part wins, and an
// exact entry beats a prefix entry of the same length ("+CPIN=?" beats "+CPIN=*").
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace cardsim {

class Card;

// One command of a command line, quoted text already in UTF-8.
struct Request {
    std::string command;  // e.g. +CPIN="1234"
    std::string args;     // what a prefix pattern left over, e.g. "1234" for +CPIN=*
    int port = 0;         // index n of the ttyHS<n> it came in on

    // args split at commas outside quotes; blanks around a field are dropped.
    std::vector<std::string> Params() const;
};

// Helpers for one parameter of Request::Params().
bool IsQuoted(const std::string& param);
std::string Unquote(const std::string& param);  // a bare field comes back unchanged
bool ParseInt(const std::string& param, int* value);

class Reply;
using PduHandler = std::function<void(Card&, const std::string& pdu, Reply&)>;

// What one command answers: information lines and a final result (OK unless a
// handler says otherwise), or the "> " prompt after which the card waits for data.
class Reply {
  public:
    enum class Final { Ok, Error, CmeError, CmsError, Verbatim, None };

    void Info(std::string line) { lines_.push_back(std::move(line)); }
    void Ok() { final_ = Final::Ok; }
    void Error() { final_ = Final::Error; }
    void CmeError(int n) { final_ = Final::CmeError, number_ = n; }
    void CmsError(int n) { final_ = Final::CmsError, number_ = n; }
    void Verbatim(std::string text) { final_ = Final::Verbatim, verbatim_ = std::move(text); }
    void NoFinal() { final_ = Final::None; }  // the card says nothing more (a hung command)
    void Prompt(PduHandler onPdu) { onPdu_ = std::move(onPdu); }
    // The answer (and the rest of the command line's) comes this much later,
    // as when a card takes its time over a network scan.
    void Delay(int ms) { delayMs_ = ms > delayMs_ ? ms : delayMs_; }
    int DelayMs() const { return delayMs_; }

    const std::vector<std::string>& Lines() const { return lines_; }
    Final FinalKind() const { return final_; }
    int Number() const { return number_; }
    const std::string& VerbatimText() const { return verbatim_; }
    const PduHandler& OnPdu() const { return onPdu_; }
    bool Failed() const { return final_ != Final::Ok; }
    void ClearLines() { lines_.clear(); }

  private:
    std::vector<std::string> lines_;
    Final final_ = Final::Ok;
    int number_ = 0;
    int delayMs_ = 0;
    std::string verbatim_;
    PduHandler onPdu_;
};

using CommandHandler = std::function<void(Card&, const Request&, Reply&)>;

class CommandTable {
  public:
    void Add(std::string pattern, CommandHandler handler);

    // The handler for a command, or null; *args gets what a prefix pattern left.
    const CommandHandler* Find(const std::string& command, std::string* args) const;

  private:
    struct Entry {
        std::string literal;  // the pattern without its trailing '*'
        bool prefix;
        CommandHandler handler;
    };
    std::vector<Entry> entries_;
};

// True when a pattern (syntax above; a leading "AT" is allowed and ignored)
// matches a command. Used by scripted answers and transcript waits as well.
bool PatternMatches(const std::string& pattern, const std::string& command);

// Every area's entries; each area lives in its own commands_<area>.cpp.
void RegisterBasicCommands(CommandTable& table);
void RegisterSimCommands(CommandTable& table);
void RegisterNetworkCommands(CommandTable& table);
void RegisterRadioCommands(CommandTable& table);
void RegisterIdentityCommands(CommandTable& table);
void RegisterVoiceCommands(CommandTable& table);
void RegisterPacketCommands(CommandTable& table);
void RegisterMessageCommands(CommandTable& table);
void RegisterUssdCommands(CommandTable& table);
void RegisterAllCommands(CommandTable& table);

}  // namespace cardsim
