// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/lib/card_simulator.h"

#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "sim/lib/card_behaviour.h"
#include "sim/lib/message_store.h"
#include "sim/lib/pty_port.h"
#include "sim/lib/tun_device.h"
#include "sim/lib/ussd_reply.h"

namespace cardsim {
namespace {

struct RoleName {
    Role role;
    const char* word;
};

// RoleWord and RoleFromWord both search this table, so a role absent here gives "" and a word
// absent here is refused.
constexpr RoleName kRoleNames[] = {
    {Role::Application, "Application"},   {Role::Modem, "Modem"},
    {Role::Network, "Network"},           {Role::Diagnostics, "Diagnostics"},
    {Role::Application2, "Application2"},
};

std::string MakeTemporaryRoot() {
    const char* tmp = getenv("TMPDIR");
    // TMPDIR is used only when set and non-empty. mkdtemp replaces the XXXXXX in the buffer
    // itself, hence &pattern[0].
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/cardsim.XXXXXX";
    if (!mkdtemp(&pattern[0])) throw std::runtime_error("cardsim: mkdtemp failed");
    return pattern;
}

// Callback for nftw; with FTW_DEPTH each directory is visited after its contents, so remove finds
// it already empty.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    return remove(path);
}

void SleepMs(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

const char* RoleWord(Role role) {
    for (const RoleName& r : kRoleNames) {
        if (r.role == role) return r.word;
    }
    return "";
}

bool RoleFromWord(const std::string& word, Role* role) {
    for (const RoleName& r : kRoleNames) {
        if (word == r.word) {
            *role = r.role;
            return true;
        }
    }
    return false;
}

// An empty root means the simulator makes its own temporary tree, and ownsRoot_ later tells the
// destructor to delete it.
CardSimulator::CardSimulator(std::string root)
    : ownsRoot_(root.empty()), tree_(root.empty() ? MakeTemporaryRoot() : root) {
    tree_.Prepare();
}

CardSimulator::~CardSimulator() {
    Unplug();
    // FTW_PHYS keeps the walk from following symbolic links out of the tree. 16 is the number of
    // directories nftw may keep open.
    if (ownsRoot_) nftw(tree_.Root().c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string CardSimulator::DevicePath(int index) {
    return "/dev/ttyHS" + std::to_string(index);
}

// ---------------------------------------------------------------- driver

void CardSimulator::Plug(const PlugOptions& options) {
    // Called before taking plugMutex_, because Unplug locks the same non-recursive mutex and would
    // deadlock if it were already held.
    Unplug();
    std::lock_guard<std::mutex> lock(plugMutex_);
    for (const PortSpec& entry : options.ports) {
        // Indices are checked before the card is powered, so a bad index outside 0–5 throws
        // without starting a session.
        if (entry.index < 0 || entry.index > 5 || ports_.count(entry.index)) {
            ClosePorts();
            throw std::invalid_argument("cardsim: bad or repeated port index");
        }
    }
    // Power-on comes first so each plug begins a fresh session, with the previous session's timers
    // dropped.
    card_.PowerOn();
    int unsolicitedPort = -1;
    try {
        for (const PortSpec& entry : options.ports) {
            int index = entry.index;
            auto port = std::make_unique<PtyPort>(
                [this, index](const std::string& bytes) { card_.OnBytes(index, bytes); });
            card_.AttachPort(index, port.get());
            // The first Application port gets the unsolicited reports; with no such port the value
            // stays -1 and reports are dropped.
            if (unsolicitedPort < 0 && entry.role == Role::Application) unsolicitedPort = index;
            ports_[index] = std::move(port);
        }
        card_.SetUnsolicitedPort(unsolicitedPort);
        // Nodes before role words, so a scanning host never sees a role without its node.
        for (const PortSpec& entry : options.ports) {
            tree_.PublishNode(entry.index, ports_[entry.index]->SlavePath());
        }
        for (const PortSpec& entry : options.ports)
            tree_.PublishRole(entry.index, RoleWord(entry.role));
        if (options.tun) {
            // The TUN device asks the card under its lock whether the WAN call is up (state 1).
            tun_ = std::make_unique<TunDevice>("vyn0", [this] {
                Card::Lock cardLock = card_.Hold();
                return card_.State().wan.state == 1;
            });
        }
        if (options.networkFile) tree_.PublishNetwork("Network");
    } catch (...) {
        // plugged_ is stored before cleanup because WithdrawFiles walks plugged_.ports to know
        // what to remove.
        plugged_ = options;
        WithdrawFiles();
        ClosePorts();
        throw;
    }
    plugged_ = options;
    isPlugged_ = true;
}

void CardSimulator::Unplug(const UnplugOptions& options) {
    std::lock_guard<std::mutex> lock(plugMutex_);
    if (!isPlugged_) return;
    // The order decides what a host sees first: files vanishing or ports hanging up, with gapMs
    // between the two.
    if (options.order == UnplugOrder::FilesFirst) {
        WithdrawFiles();
        SleepMs(options.gapMs);
        HangUpPorts();
    } else {
        HangUpPorts();
        SleepMs(options.gapMs);
        WithdrawFiles();
    }
    // Both orders end by powering off the card and detaching and closing the ports.
    ClosePorts();
    isPlugged_ = false;
}

bool CardSimulator::Plugged() const {
    std::lock_guard<std::mutex> lock(plugMutex_);
    return isPlugged_;
}

bool CardSimulator::HangUp() {
    std::lock_guard<std::mutex> lock(plugMutex_);
    bool ok = true;
    // HangUp is evaluated before the &&, so every port is hung up even after an earlier one
    // failed.
    for (auto& entry : ports_) ok = entry.second->HangUp() && ok;
    return ok;
}

void CardSimulator::WithdrawFiles() {
    // Role words first, nodes after: never a role without its node.
    for (const PortSpec& entry : plugged_.ports) tree_.WithdrawRole(entry.index);
    if (plugged_.networkFile) tree_.WithdrawNetwork();
    // The TUN device goes after the role words and before the nodes, inside the same withdrawal
    // sequence.
    tun_.reset();
    for (const PortSpec& entry : plugged_.ports) tree_.WithdrawNode(entry.index);
}

void CardSimulator::HangUpPorts() {
    for (auto& entry : ports_) entry.second->HangUp();
}

void CardSimulator::ClosePorts() {
    card_.PowerOff();
    for (auto& entry : ports_) card_.DetachPort(entry.first);
    ports_.clear();  // joins the readers; the card no longer knows them
}

int CardSimulator::EchoesAnswered() const {
    std::lock_guard<std::mutex> lock(plugMutex_);
    return tun_ ? tun_->EchoesAnswered() : 0;
}

// Deliberately leaves a role word without its node, the state the normal publish and withdraw
// order never shows.
void CardSimulator::PublishBrokenRole(int index, const std::string& word) {
    tree_.WithdrawNode(index);
    tree_.PublishRole(index, word);
}

void CardSimulator::ClearBrokenRole(int index) {
    tree_.WithdrawRole(index);
}

std::string CardSimulator::SlavePath(int index) const {
    std::lock_guard<std::mutex> lock(plugMutex_);
    auto it = ports_.find(index);
    return it == ports_.end() ? "" : it->second->SlavePath();
}

// ---------------------------------------------------------------- card

void CardSimulator::Edit(const std::function<void(CardState&)>& change) {
    Card::Lock lock = card_.Hold();
    change(card_.State());
}

CardState CardSimulator::Snapshot() const {
    Card::Lock lock = card_.Hold();
    // State() has only a non-const form; the copy is taken while the lock is held, so it is
    // consistent.
    return const_cast<Card&>(card_).State();
}

void CardSimulator::AddCommand(const std::string& pattern, CommandHandler handler) {
    Card::Lock lock = card_.Hold();
    card_.MutableTable().Add(pattern, std::move(handler));
}

// ---------------------------------------------------------------- behaviour

namespace {

bool IsRegistered(int stat) {
    return stat == 1 || stat == 5;
}

}  // namespace

void CardSimulator::Refresh() {
    Card::Lock lock = card_.Hold();
    RefreshRegistration(card_);
}

void CardSimulator::SetSimInserted(bool inserted) {
    Card::Lock lock = card_.Hold();
    card_.State().sim.inserted = inserted;
    // A SIM put back in starts locked again, like at power-on.
    card_.State().sim.unlocked = inserted && !card_.State().sim.pinLock;
    RefreshRegistration(card_);
}

void CardSimulator::SetSimNotReady(int queries) {
    Edit([queries](CardState& s) { s.sim.notReadyQueries = queries; });
}

void CardSimulator::SetBusy(int commands) {
    Edit([commands](CardState& s) { s.busyCommands = commands; });
}

void CardSimulator::SetCoverage(bool coverage) {
    Card::Lock lock = card_.Hold();
    card_.State().network.coverage = coverage;
    RefreshRegistration(card_);
}

void CardSimulator::SetRoaming(bool roaming) {
    Card::Lock lock = card_.Hold();
    card_.State().network.roaming = roaming;
    RefreshRegistration(card_);
}

void CardSimulator::SetSignal(int rssi, int ber) {
    Card::Lock lock = card_.Hold();
    card_.State().network.rssi = rssi;
    card_.State().network.ber = ber;
    // While not packet-registered the new values are only stored; ApplyStat reports them on the
    // next step into registration.
    if (IsRegistered(card_.State().network.psStat)) ReportSignal(card_);
}

void CardSimulator::SetAntennaLevel(int level) {
    Card::Lock lock = card_.Hold();
    card_.State().network.antennaLevel = level;
    if (IsRegistered(card_.State().network.psStat)) ReportAntenna(card_);
}

void CardSimulator::SetTechnology(int technology) {
    Card::Lock lock = card_.Hold();
    card_.State().network.technology = technology;
    if (IsRegistered(card_.State().network.psStat)) ReportTechnology(card_);
}

void CardSimulator::SetCellType(int cellType) {
    Card::Lock lock = card_.Hold();
    card_.State().network.cellType = cellType;
    if (IsRegistered(card_.State().network.psStat)) ReportCellType(card_);
}

void CardSimulator::IncomingCall(const std::string& number) {
    Card::Lock lock = card_.Hold();
    CardState& s = card_.State();
    // Only an idle call becomes ringing (2), but RING is sent in every state.
    if (s.voice.state == 0) s.voice.state = 2;
    card_.Unsolicited("RING");
    if (s.session.clip) {
        card_.Unsolicited("+CLIP: \"" + number + "\"," +
                          (number.rfind('+', 0) == 0 ? "145" : "129"));
    }
}

void CardSimulator::RemoteHangUp() {
    Card::Lock lock = card_.Hold();
    // Nothing is sent when no call is active.
    if (card_.State().voice.state == 0) return;
    card_.State().voice.state = 0;
    card_.Unsolicited("NO CARRIER");
}

void CardSimulator::DropWanCall() {
    Card::Lock lock = card_.Hold();
    cardsim::DropWanCall(card_);
}

int CardSimulator::ReceiveMessage(const std::string& pdu, int status) {
    Card::Lock lock = card_.Hold();
    CardState& s = card_.State();
    int index = StoreMessage(s.sms, pdu, status);
    // +CNMI=<mode>,<mt>,...: mt 1 announces a stored message.
    const std::string& cnmi = s.session.cnmi;
    size_t comma = cnmi.find(',');
    // The mt field is the character after the first comma: cnmi "2,1" announces, "2,2" does not,
    // and a value with no comma never does.
    bool announce = comma != std::string::npos && cnmi.compare(comma + 1, 1, "1") == 0;
    // A negative index from StoreMessage is returned as is, with no announcement.
    if (index >= 0 && announce) card_.Unsolicited("+CMTI: \"SM\"," + std::to_string(index));
    return index;
}

void CardSimulator::DeliverMessage(const std::string& pdu) {
    Card::Lock lock = card_.Hold();
    // The alpha field is left empty and the length is that of the TPDU; cmtSpace appends a
    // trailing space to the header.
    std::string header = "+CMT: ," + std::to_string(TpduLength(pdu));
    if (card_.State().sms.cmtSpace) header += " ";
    card_.UnsolicitedWithData(header, pdu);
}

void CardSimulator::DeliverStatusReport(const std::string& pdu) {
    card_.UnsolicitedWithData("+CDS: " + std::to_string(TpduLength(pdu)), pdu);
}

void CardSimulator::NetworkUssd(const UssdMessage& message) {
    Card::Lock lock = card_.Hold();
    // Status 1 keeps the network's menu open; any other status clears it.
    card_.State().ussd.menu = message.status == 1 ? "network" : "";
    card_.Unsolicited(UssdLine(message));
}

void CardSimulator::Script(const std::string& pattern, std::vector<std::string> lines,
                           std::string final, int times, int delayMs) {
    // The braces fill ScriptedAnswer's fields in declaration order: pattern, lines, final, times,
    // delayMs.
    card_.AddScript({pattern, std::move(lines), std::move(final), times, delayMs});
}

void CardSimulator::Script(ScriptedAnswer answer) {
    card_.AddScript(std::move(answer));
}
void CardSimulator::ClearScripts() {
    card_.ClearScripts();
}
void CardSimulator::SetStalled(bool stalled) {
    card_.SetStalled(stalled);
}
void CardSimulator::SetAnswerDelayMs(int ms) {
    card_.SetAnswerDelayMs(ms);
}
void CardSimulator::Unsolicited(const std::string& line) {
    card_.Unsolicited(line);
}
void CardSimulator::UnsolicitedWithData(const std::string& header, const std::string& data) {
    card_.UnsolicitedWithData(header, data);
}
void CardSimulator::InjectRaw(const std::string& bytes) {
    card_.WriteRaw(bytes);
}
void CardSimulator::InjectBytewise(const std::string& bytes, int gapMs) {
    card_.WriteBytewise(bytes, gapMs);
}

std::vector<TranscriptEntry> CardSimulator::Transcript() const {
    return card_.Transcript();
}
size_t CardSimulator::TranscriptSize() const {
    return card_.TranscriptSize();
}
void CardSimulator::ClearTranscript() {
    card_.ClearTranscript();
}
bool CardSimulator::WaitForCommand(const std::string& pattern, int timeoutMs,
                                   size_t fromIndex) const {
    return card_.WaitForCommand(pattern, timeoutMs, fromIndex);
}
int CardSimulator::CountCommands(const std::string& pattern) const {
    return card_.CountCommands(pattern);
}

}  // namespace cardsim
