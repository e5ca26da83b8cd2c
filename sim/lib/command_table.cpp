// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/lib/command_table.h"

#include <cstdlib>

namespace cardsim {
namespace {

// Only spaces are trimmed; tabs stay part of a field.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

// Drops a leading AT in either case, so patterns and commands compare the same with or without it.
std::string StripAt(const std::string& pattern) {
    if (pattern.size() >= 2 && (pattern[0] == 'A' || pattern[0] == 'a') &&
        (pattern[1] == 'T' || pattern[1] == 't')) {
        return pattern.substr(2);
    }
    return pattern;
}

}  // namespace

std::vector<std::string> Request::Params() const {
    std::vector<std::string> params;
    // All-blank args give no fields, while "1," gives two: "1" and "".
    if (Trim(args).empty()) return params;
    std::string field;
    bool inQuotes = false;
    for (char c : args) {
        // Commas inside quotes stay in the field, and the quotes themselves are kept for Unquote.
        if (c == '"') inQuotes = !inQuotes;
        if (c == ',' && !inQuotes) {
            params.push_back(Trim(field));
            field.clear();
        } else {
            field.push_back(c);
        }
    }
    params.push_back(Trim(field));
    return params;
}

bool IsQuoted(const std::string& param) {
    return param.size() >= 2 && param.front() == '"' && param.back() == '"';
}

std::string Unquote(const std::string& param) {
    return IsQuoted(param) ? param.substr(1, param.size() - 2) : param;
}

bool ParseInt(const std::string& param, int* value) {
    // Nine digits at most always fit in an int; signs, blanks and empty text are refused.
    if (param.empty() || param.size() > 9) return false;
    for (char c : param) {
        if (c < '0' || c > '9') return false;
    }
    *value = std::atoi(param.c_str());
    return true;
}

void CommandTable::Add(std::string pattern, CommandHandler handler) {
    // A trailing '*' marks a prefix entry and is stripped, so the literal is everything before it.
    bool prefix = !pattern.empty() && pattern.back() == '*';
    if (prefix) pattern.pop_back();
    entries_.push_back({std::move(pattern), prefix, std::move(handler)});
}

const CommandHandler* CommandTable::Find(const std::string& command, std::string* args) const {
    const Entry* best = nullptr;
    for (const Entry& e : entries_) {
        bool match =
            e.prefix ? command.compare(0, e.literal.size(), e.literal) == 0 : command == e.literal;
        if (!match) continue;
        // The longest literal wins; at equal length an exact entry displaces a prefix one,
        // otherwise the entry found first stays.
        if (!best || e.literal.size() > best->literal.size() ||
            (e.literal.size() == best->literal.size() && !e.prefix && best->prefix)) {
            best = &e;
        }
    }
    if (!best) return nullptr;
    // An exact match leaves empty args; "+CPIN=*" against +CPIN="1234" leaves "1234" with its
    // quotes.
    if (args) *args = best->prefix ? command.substr(best->literal.size()) : "";
    return &best->handler;
}

bool PatternMatches(const std::string& pattern, const std::string& command) {
    std::string p = StripAt(pattern);
    std::string c = StripAt(command);
    // Unlike Find, this strips AT from both sides and compares the case as given.
    if (!p.empty() && p.back() == '*') {
        p.pop_back();
        return c.compare(0, p.size(), p) == 0;
    }
    return c == p;
}

}  // namespace cardsim
