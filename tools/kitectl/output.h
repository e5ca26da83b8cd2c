// SPDX-License-Identifier: GPL-2.0-or-later
// Where a command's results and messages go. Results go to the output
// stream, as JSON with --json and for people otherwise; messages (progress,
// hints, failures) go to the error stream, so a script reading JSON sees
// nothing else. A command run on behalf of another kitectl writes into
// memory instead (see control_channel.h).
#pragma once

#include <cstdio>
#include <string>

#include "kite/frame/result.h"
#include "tools/kitectl/value.h"

// The text with every control character a terminal would act on (ESC, BEL,
// CR, the C1 controls of the locale...) shown as a blank; line feeds and
// tabs stay (BlankTerminalControls). Texts
// from the card (a message, a number) can then neither retitle nor clear a
// terminal. Every text for people passes here.
std::string ForTerminal(const std::string& text);

class Output {
  public:
    Output(FILE* out, FILE* err, bool json);

    bool Json() const { return json_; }

    // The command's result.
    void Print(const Value& value);
    // Text for people only (a raw answer, a message body); nothing with --json.
    void Text(const std::string& text);
    // A document for other programs (an export), byte for byte, in both modes.
    void Document(const std::string& bytes);
    // A line for people on the error stream, in both modes.
    void Note(const std::string& text);
    // A progress line that a terminal shows rewritten in place; elsewhere
    // each distinct text is written once.
    void Progress(const std::string& text);
    void EndProgress();

    // "kitectl: <what>: <result code in hex and words>" and, with --json, an
    // error object on the output stream. Returns the exit status for code.
    int Fail(const std::string& what, KtResult code);
    // A failure that is not a library result (no card, busy, refused...).
    int Refuse(const std::string& message, int status);
    // A usage error (status 2) with a hint to --help.
    int Usage(const std::string& message);

    void Flush();

  private:
    void ErrorObject(const std::string& message, int status, const Value* code);

    FILE* out_;
    FILE* err_;
    bool json_;
    bool progressShown_ = false;
    std::string lastProgress_;
};
