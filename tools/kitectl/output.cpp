// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/kitectl/output.h"

#include <unistd.h>

#include "kite/kite.h"
#include "tools/kitectl/display_width.h"
#include "tools/kitectl/exit_status.h"
#include "tools/kitectl/result_text.h"

std::string ForTerminal(const std::string& text) {
    return BlankTerminalControls(text, true);
}

Output::Output(FILE* out, FILE* err, bool json) : out_(out), err_(err), json_(json) {}

void Output::Print(const Value& value) {
    // An in-place progress line on the error stream is ended first, so the result does not
    // continue it on a terminal that shows both streams.
    EndProgress();
    if (json_) {
        std::fprintf(out_, "%s\n", value.Json().c_str());
    } else {
        std::fputs(ForTerminal(value.Human()).c_str(), out_);
    }
    std::fflush(out_);
}

void Output::Text(const std::string& text) {
    if (json_) return;
    EndProgress();
    std::fputs(ForTerminal(text).c_str(), out_);
    std::fflush(out_);
}

void Output::Document(const std::string& bytes) {
    EndProgress();
    // No ForTerminal here: the document's bytes, controls included, reach the output unchanged.
    std::fwrite(bytes.data(), 1, bytes.size(), out_);
    std::fflush(out_);
}

void Output::Note(const std::string& text) {
    EndProgress();
    std::fprintf(err_, "%s\n", ForTerminal(text).c_str());
    std::fflush(err_);
}

void Output::Progress(const std::string& text) {
    if (isatty(fileno(err_))) {
        // A carriage return and ESC [ K put the cursor at the start of the line and erase it, and
        // no line end follows, so the next progress text overwrites this one.
        std::fprintf(err_, "\r\033[K%s", ForTerminal(text).c_str());
        progressShown_ = true;
    } else if (text != lastProgress_) {
        std::fprintf(err_, "%s\n", ForTerminal(text).c_str());
    }
    lastProgress_ = text;
    std::fflush(err_);
}

void Output::EndProgress() {
    if (!progressShown_) return;
    // The in-place line had no line end of its own, so one is written before anything else
    // follows.
    std::fputs("\n", err_);
    progressShown_ = false;
    std::fflush(err_);
}

void Output::ErrorObject(const std::string& message, int status, const Value* code) {
    if (!json_) return;
    Value error = Value::Object();
    // The object written is {"error": {"message", "status"}}, with "code" and "name" added for a
    // library result.
    error.Add("message", "", Value::Str(message)).Add("status", "", Value::Int(status));
    if (code != nullptr) {
        error.Add("code", "", code->Get("code")).Add("name", "", code->Get("name"));
    }
    std::fprintf(out_, "%s\n", Value::Object().Add("error", "", error).Json().c_str());
    std::fflush(out_);
}

int Output::Fail(const std::string& what, KtResult code) {
    const int status = ExitStatusFor(code);
    // A failure of the host's setup says what to do about it instead.
    char problem[512];
    // When the library has a sentence for code, as for a failure of the host's setup, the message
    // is "what: sentence (0x…)"; otherwise it is "what: " followed by ResultText.
    const std::string sentence =
        KtGetConnectProblem(code, problem, sizeof problem) == KtSuccess ? problem : "";
    const std::string message =
        what + ": " +
        (sentence.empty() ? ResultText(code) : sentence + " (" + ResultHex(code) + ")");
    Note("kitectl: " + message);
    Value detail = Value::Object();
    detail.Add("code", "", Value::Str(ResultHex(code)))
        .Add("name", "", Value::Str(KtResultName(code)));
    ErrorObject(message, status, &detail);
    return status;
}

int Output::Refuse(const std::string& message, int status) {
    Note("kitectl: " + message);
    ErrorObject(message, status, nullptr);
    return status;
}

int Output::Usage(const std::string& message) {
    // The hint goes only to the error stream; the JSON error carries the bare message.
    Note("kitectl: " + message + "\nTry 'kitectl --help'.");
    ErrorObject(message, ExitUsage, nullptr);
    return ExitUsage;
}

void Output::Flush() {
    std::fflush(out_);
    std::fflush(err_);
}
