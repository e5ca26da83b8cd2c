// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/lib/card.h"

#include <algorithm>
#include <chrono>

#include "sim/lib/card_behaviour.h"
#include "sim/lib/gsm_alphabet.h"

namespace cardsim {
namespace {

// Every line the card writes is framed by this pair.
const char kCrLf[] = "\r\n";

bool IsAscii(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return (c & 0x80) == 0; });
}

// Without the GSM character set the card speaks plain ASCII inside quotes.
std::string QuotedToAscii(const std::string& line) {
    std::string out;
    bool inQuotes = false;
    size_t pos = 0;
    while (pos < line.size()) {
        char c = line[pos];
        // A quote flips the state before the test, so the quote itself is copied unchanged.
        if (c == '"') inQuotes = !inQuotes;
        // Outside quotes every byte is copied. Inside quotes ASCII is copied, and each non-ASCII
        // code point, as NextCodePoint reads it, becomes a single '?'.
        if (!inQuotes || (c & 0x80) == 0) {
            out.push_back(c);
            ++pos;
            continue;
        }
        NextCodePoint(line, &pos);
        out.push_back('?');
    }
    return out;
}

}  // namespace

std::string CmeErrorText(int n) {
    static const std::map<int, std::string> kTexts = {
        {3, "operation not allowed"},
        {4, "operation not supported"},
        {10, "SIM not inserted"},
        {11, "SIM PIN required"},
        {12, "SIM PUK required"},
        {13, "SIM failure"},
        {16, "incorrect password"},
        {30, "no network service"},
        {32, "network not allowed - emergency calls only"},
        {100, "unknown"},
        {522, "SIM not ready"},
        {769, "busy"},
    };
    auto it = kTexts.find(n);
    // Numbers not in the table read "unknown", the same words as 100.
    return it == kTexts.end() ? "unknown" : it->second;
}

// start_ and the command table are ready before the scheduler thread is started, which is the
// constructor's last step.
Card::Card() : start_(std::chrono::steady_clock::now()) {
    RegisterAllCommands(table_);
    scheduler_ = std::thread([this] { SchedulerLoop(); });
}

Card::~Card() {
    {
        std::lock_guard<std::mutex> lock(taskMutex_);
        // stopping_ changes under taskMutex_, which SchedulerLoop holds between its check and its
        // wait, so the notify cannot be missed.
        stopping_ = true;
    }
    taskChanged_.notify_all();
    scheduler_.join();
}

// Milliseconds since construction on the steady clock. Task due times and transcript entries both
// use it.
int64_t Card::NowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start_)
        .count();
}

// ---------------------------------------------------------------- ports

void Card::AttachPort(int index, PortSink* sink) {
    // Attaching again under the same index starts the port's input afresh and drops any PDU it was
    // waiting for.
    Lock lock = Hold();
    ports_[index] = sink;
    assemblers_[index] = CommandAssembler();
    pendingPdu_.erase(index);
}

void Card::DetachPort(int index) {
    Lock lock = Hold();
    ports_.erase(index);
    assemblers_.erase(index);
    pendingPdu_.erase(index);
    // Unsolicited lines stop targeting the detached port.
    if (unsolicitedPort_ == index) unsolicitedPort_ = -1;
}

void Card::SetUnsolicitedPort(int index) {
    Lock lock = Hold();
    unsolicitedPort_ = index;
}

// Lifts a stall and bumps the generation, so tasks scheduled before this power-on are dropped when
// due. The card lock is taken before taskMutex_, the same order SchedulerLoop keeps.
void Card::PowerOn() {
    Lock lock = Hold();
    stalled_ = false;
    {
        std::lock_guard<std::mutex> tl(taskMutex_);
        ++generation_;
    }
    StartSession(*this);
}

void Card::PowerOff() {
    Lock lock = Hold();
    std::lock_guard<std::mutex> tl(taskMutex_);
    ++generation_;
    // Pending tasks are thrown away, delayed answers among them. The bumped generation also drops
    // any task that SchedulerLoop has already taken out.
    tasks_.clear();
}

// ---------------------------------------------------------------- input

void Card::OnBytes(int port, const std::string& bytes) {
    Lock lock = Hold();
    auto it = assemblers_.find(port);
    // Bytes for a port that is not attached are ignored.
    if (it == assemblers_.end()) return;
    for (const InputEvent& ev : it->second.Feed(bytes)) {
        switch (ev.kind) {
            case InputEvent::Kind::CommandLine:
                HandleCommandLine(port, ev.text);
                break;
            case InputEvent::Kind::Pdu:
                HandlePdu(port, ev.text, false);
                break;
            case InputEvent::Kind::PduCancelled:
                HandlePdu(port, ev.text, true);
                break;
            case InputEvent::Kind::Overflow:
                Record(port, "<overlong line>");
                // An overlong line gets ERROR with the usual answer delay, while a stalled card
                // stays silent.
                if (!stalled_) Deliver(port, std::string(kCrLf) + "ERROR" + kCrLf, answerDelayMs_);
                break;
        }
        // A handler may have torn the port down (e.g. a scripted hang-up).
        if (assemblers_.find(port) == assemblers_.end()) return;
    }
}

void Card::HandleCommandLine(int port, const std::string& raw) {
    // When the GSM set is chosen, the line is read through QuotedGsmToUtf8 before it is recorded
    // and parsed. The echo still sends the raw bytes.
    std::string text = FromWire(raw);
    Record(port, text);
    // A stalled card records what it got but never answers.
    if (stalled_) return;

    // The echo is immediate whatever the answer's delay.
    if (state_.session.echo) Deliver(port, raw + "\r", 0);
    std::string out;
    int delayMs = answerDelayMs_;
    Reply reply;
    auto commands = SplitCommandLine(text);
    // While inCommand_ is set, Unsolicited and UnsolicitedWithData collect their lines in
    // heldUnsolicited_ instead of writing them. The lines therefore come after the answer and
    // never split it.
    inCommand_ = true;
    if (!commands) {
        // A line that SplitCommandLine cannot take gets a plain ERROR.
        reply.Error();
    } else {
        RunCommands(port, *commands, &reply, &delayMs);
    }
    inCommand_ = false;
    RenderLines(reply, &out);
    // When a reply asks for a PDU and has not failed, its handler is kept for this port, the
    // assembler is switched to PDU input, and the "> " prompt is sent. The final result then waits
    // for HandlePdu.
    if (reply.OnPdu() && !reply.Failed()) {
        pendingPdu_[port] = reply.OnPdu();
        assemblers_[port].ExpectPdu();
        out += std::string(kCrLf) + "> ";
    } else {
        RenderFinal(reply, &out);
    }
    // Held unsolicited lines follow the answer in the same delivery, with the answer's delay.
    out += heldUnsolicited_;
    heldUnsolicited_.clear();
    Deliver(port, out, delayMs);
}

void Card::HandlePdu(int port, const std::string& raw, bool cancelled) {
    Record(port, std::string(cancelled ? "PDU-CANCELLED:" : "PDU:") + raw);
    auto it = pendingPdu_.find(port);
    PduHandler handler = it == pendingPdu_.end() ? PduHandler() : it->second;
    // The pending handler is used once, and it is removed even when the card is stalled.
    pendingPdu_.erase(port);
    if (stalled_) return;
    std::string out;
    if (state_.session.echo) out = raw;
    if (cancelled) {  // ESC: the card drops the message and says OK
        Reply ok;
        RenderFinal(ok, &out);
        Deliver(port, out, answerDelayMs_);
        return;
    }
    Reply reply;
    inCommand_ = true;
    if (handler) {
        handler(*this, raw, reply);
    } else {
        // A PDU with no handler waiting on this port gets ERROR.
        reply.Error();
    }
    inCommand_ = false;
    RenderLines(reply, &out);
    RenderFinal(reply, &out);
    out += heldUnsolicited_;
    heldUnsolicited_.clear();
    Deliver(port, out, answerDelayMs_);
}

void Card::RunCommands(int port, const std::vector<std::string>& commands, Reply* reply,
                       int* delayMs) {
    for (const std::string& command : commands) {
        Reply one;
        // Extended commands start with one of + _ $ * %.
        bool extended =
            !command.empty() && std::string("+_$*%").find(command[0]) != std::string::npos;
        // Scripted answers are looked up first, so they take precedence over the busy count and
        // the command table.
        if (RunScript(command, &one, delayMs)) {
            // the test's answer
        } else if (extended && state_.busyCommands > 0) {
            // While busyCommands is above zero, each extended command uses one up and answers +CME
            // ERROR 769 (busy).
            --state_.busyCommands;
            one.CmeError(769);
        } else {
            Request request;
            request.command = command;
            request.port = port;
            // Find picks the handler for the command and fills request.args. No handler means
            // ERROR.
            const CommandHandler* handler = table_.Find(command, &request.args);
            if (handler) {
                (*handler)(*this, request, one);
            } else {
                one.Error();
            }
        }
        // The information lines of every command run collect in one reply, and the longest delay
        // asked for is used.
        for (const std::string& line : one.Lines()) reply->Info(line);
        *delayMs = std::max(*delayMs, one.DelayMs());
        if (one.FinalKind() == Reply::Final::Ok && !one.OnPdu()) continue;
        // A failure, a prompt or a hung command ends the line (V.250: the rest
        // of a command line is not run after an error).
        switch (one.FinalKind()) {
            case Reply::Final::Ok:
                // An OK that carries a PDU handler becomes the prompt for the whole line.
                reply->Prompt(one.OnPdu());
                break;
            case Reply::Final::Error:
                reply->Error();
                break;
            case Reply::Final::CmeError:
                reply->CmeError(one.Number());
                break;
            case Reply::Final::CmsError:
                reply->CmsError(one.Number());
                break;
            case Reply::Final::Verbatim:
                reply->Verbatim(one.VerbatimText());
                break;
            case Reply::Final::None:
                reply->NoFinal();
                break;
        }
        return;
    }
}

bool Card::RunScript(const std::string& command, Reply* reply, int* delayMs) {
    for (auto it = scripts_.begin(); it != scripts_.end(); ++it) {
        // Scripts are tried in the order they were added, and the first one whose pattern matches
        // answers.
        if (!PatternMatches(it->pattern, command)) continue;
        for (const std::string& line : it->lines) reply->Info(line);
        // An empty final makes a hung command with no final result. "OK" leaves the reply's own
        // final, and anything else is sent as written.
        if (it->final.empty()) {
            reply->NoFinal();
        } else if (it->final != "OK") {
            reply->Verbatim(it->final);
        }
        *delayMs = std::max(*delayMs, it->delayMs);
        // times counts down, and the script is removed when it reaches zero. A script whose times
        // starts at zero or less stays for good. The function returns right after the erase.
        if (it->times > 0 && --it->times == 0) scripts_.erase(it);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- output

void Card::RenderLines(const Reply& reply, std::string* out) const {
    if (reply.Lines().empty()) return;
    *out += kCrLf;
    // A CR LF goes before the first line and after every line, so "+CSQ: 20,99" goes out as
    // "\r\n+CSQ: 20,99\r\n". A reply without lines adds nothing.
    for (const std::string& line : reply.Lines()) *out += ToWire(line) + kCrLf;
}

void Card::RenderFinal(const Reply& reply, std::string* out) const {
    std::string text;
    switch (reply.FinalKind()) {
        case Reply::Final::Ok:
            text = "OK";
            break;
        case Reply::Final::Error:
            text = "ERROR";
            break;
        case Reply::Final::CmeError:
            // 27.007 +CMEE: 0 plain ERROR, 1 numeric, 2 verbose.
            if (state_.session.cmee == 0) {
                text = "ERROR";
            } else if (state_.session.cmee == 1) {
                text = "+CME ERROR: " + std::to_string(reply.Number());
            } else {
                text = "+CME ERROR: " + CmeErrorText(reply.Number());
            }
            break;
        case Reply::Final::CmsError:
            // 27.005 reports message errors as +CMS ERROR whatever +CMEE says.
            text = "+CMS ERROR: " + std::to_string(reply.Number());
            break;
        case Reply::Final::Verbatim:
            text = reply.VerbatimText();
            break;
        case Reply::Final::None:
            // With no final result, nothing is added, not even the line break.
            return;
    }
    *out += kCrLf + text + kCrLf;
}

std::string Card::ToWire(const std::string& line) const {
    // When the GSM set is chosen, QuotedUtf8ToGsm writes the line. Otherwise a non-ASCII line goes
    // through QuotedToAscii.
    if (state_.session.charset == "GSM") return QuotedUtf8ToGsm(line);
    return IsAscii(line) ? line : QuotedToAscii(line);
}

std::string Card::FromWire(const std::string& raw) const {
    if (state_.session.charset == "GSM") return QuotedGsmToUtf8(raw);
    return raw;
}

void Card::Deliver(int port, const std::string& bytes, int delayMs) {
    if (bytes.empty()) return;
    // A delayed delivery becomes a task that delivers the same bytes with no delay. The task
    // carries the generation, so a power cycle before it is due drops it.
    if (delayMs > 0) {
        Schedule(delayMs, [port, bytes](Card& card) { card.Deliver(port, bytes, 0); });
        return;
    }
    auto it = ports_.find(port);
    if (it != ports_.end()) it->second->Write(bytes);
}

void Card::Unsolicited(const std::string& line) {
    Lock lock = Hold();
    std::string bytes = kCrLf + ToWire(line) + kCrLf;
    if (inCommand_) {
        heldUnsolicited_ += bytes;
    } else {
        Deliver(unsolicitedPort_, bytes, 0);
    }
}

void Card::UnsolicitedWithData(const std::string& header, const std::string& data) {
    Lock lock = Hold();
    std::string bytes = kCrLf + ToWire(header) + kCrLf + data + kCrLf;
    if (inCommand_) {
        heldUnsolicited_ += bytes;
    } else {
        Deliver(unsolicitedPort_, bytes, 0);
    }
}

void Card::WriteRaw(const std::string& bytes, int port) {
    Lock lock = Hold();
    // A negative port means the port for unsolicited lines.
    Deliver(port < 0 ? unsolicitedPort_ : port, bytes, 0);
}

void Card::WriteBytewise(const std::string& bytes, int gapMs, int port) {
    Lock lock = Hold();
    for (char c : bytes) {
        Deliver(port < 0 ? unsolicitedPort_ : port, std::string(1, c), 0);
        // The card lock stays held through the gaps, so no other card work runs until every byte
        // is out.
        if (gapMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
    }
}

// ---------------------------------------------------------------- scheduler

void Card::Schedule(int delayMs, std::function<void(Card&)> task) {
    {
        std::lock_guard<std::mutex> lock(taskMutex_);
        // A negative delay is due at once. seq breaks ties between equal due times, so such tasks
        // run in the order they were scheduled. The current generation is stamped on each task.
        tasks_.push_back(
            {NowMs() + std::max(delayMs, 0), taskSeq_++, generation_, std::move(task)});
    }
    taskChanged_.notify_all();
}

void Card::After(int delayMs, const std::function<void(Card&)>& task) {
    // A zero or negative delay runs the task at once, on the caller's thread, under the card lock.
    if (delayMs > 0) {
        Schedule(delayMs, task);
        return;
    }
    Lock lock = Hold();
    task(*this);
}

void Card::SchedulerLoop() {
    std::unique_lock<std::mutex> lock(taskMutex_);
    while (!stopping_) {
        // The earliest due task wins, found by scanning the whole list each round.
        auto next =
            std::min_element(tasks_.begin(), tasks_.end(), [](const Task& a, const Task& b) {
                return a.dueMs != b.dueMs ? a.dueMs < b.dueMs : a.seq < b.seq;
            });
        if (next == tasks_.end()) {
            taskChanged_.wait(lock);
            continue;
        }
        int64_t now = NowMs();
        if (next->dueMs > now) {
            // Sleeps until the task is due or a notify comes, then looks again, since an earlier
            // task may have been added.
            taskChanged_.wait_for(lock, std::chrono::milliseconds(next->dueMs - now));
            continue;
        }
        Task task = std::move(*next);
        tasks_.erase(next);
        bool current = task.generation == generation_;
        // taskMutex_ is released before the card lock is taken. PowerOn and PowerOff take
        // taskMutex_ while holding the card lock, so taking the two the other way round could
        // deadlock.
        lock.unlock();
        if (current) {
            Lock cardLock = Hold();
            // Power may have gone while this thread waited for the card lock.
            bool stillCurrent;
            {
                std::lock_guard<std::mutex> tl(taskMutex_);
                stillCurrent = task.generation == generation_;
            }
            // A task from an older generation is dropped without running.
            if (stillCurrent) task.fn(*this);
        }
        lock.lock();
    }
}

// ---------------------------------------------------------------- test controls

void Card::AddScript(ScriptedAnswer answer) {
    Lock lock = Hold();
    // Scripts are appended, so those added earlier match first.
    scripts_.push_back(std::move(answer));
}

void Card::ClearScripts() {
    Lock lock = Hold();
    scripts_.clear();
}

void Card::SetStalled(bool stalled) {
    Lock lock = Hold();
    stalled_ = stalled;
}

void Card::SetAnswerDelayMs(int ms) {
    Lock lock = Hold();
    // Negative delays count as zero.
    answerDelayMs_ = std::max(ms, 0);
}

void Card::Record(int port, const std::string& text) {
    {
        // The transcript has its own mutex, apart from the card lock, so tests can read and wait
        // on it while the card works.
        std::lock_guard<std::mutex> lock(transcriptMutex_);
        transcript_.push_back({NowMs(), port, text});
    }
    transcriptChanged_.notify_all();
}

std::vector<TranscriptEntry> Card::Transcript() const {
    std::lock_guard<std::mutex> lock(transcriptMutex_);
    return transcript_;
}

size_t Card::TranscriptSize() const {
    std::lock_guard<std::mutex> lock(transcriptMutex_);
    return transcript_.size();
}

void Card::ClearTranscript() {
    std::lock_guard<std::mutex> lock(transcriptMutex_);
    transcript_.clear();
}

bool Card::WaitForCommand(const std::string& pattern, int timeoutMs, size_t fromIndex) const {
    std::unique_lock<std::mutex> lock(transcriptMutex_);
    auto found = [&] {
        // Only entries from fromIndex on count. A test can take TranscriptSize() before sending
        // and so ignore what came earlier.
        for (size_t i = fromIndex; i < transcript_.size(); ++i) {
            if (PatternMatches(pattern, transcript_[i].text)) return true;
        }
        return false;
    };
    // The predicate is checked before any wait, so a match already present returns true at once. A
    // result of false means the timeout ran out.
    return transcriptChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs), found);
}

int Card::CountCommands(const std::string& pattern) const {
    std::lock_guard<std::mutex> lock(transcriptMutex_);
    // Counts matches over the whole transcript, including the "PDU:" records and "<overlong line>"
    // entries.
    return static_cast<int>(
        std::count_if(transcript_.begin(), transcript_.end(),
                      [&](const TranscriptEntry& e) { return PatternMatches(pattern, e.text); }));
}

}  // namespace cardsim
