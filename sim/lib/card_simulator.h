// SPDX-License-Identifier: GPL-2.0-or-later
// cardsim: a simulated modem card and its kernel driver, for tests and by hand.
//
// Usage in a test (link the `cardsim` library):
//
//   cardsim::CardSimulator sim;              // makes a temporary root, removed at the end
//   setenv("KITE_ROOT", sim.Root().c_str(), 1);
//   sim.Plug();                              // ttyHS0 Application, ttyHS2 Modem, vyn0 Network
//   ... run the library against it ...
//   ASSERT_TRUE(sim.WaitForCommand("AT+CPIN?"));
//   sim.Script("AT+CSQ", {"+CSQ: 12,99"});   // a test's own answer for a command
//   sim.Unsolicited("+CREG: 1");             // a report at any moment
//   sim.InjectRaw("\r\r\n\0garbage", ...);   // raw bytes on the application port
//   sim.SetStalled(true);                    // the card stops answering
//   sim.Unplug({cardsim::UnplugOrder::HangUpFirst, 50});
//
// The card answers at once (no delays unless a test asks for them with
// SetAnswerDelayMs or a scripted answer's delayMs). It echoes until ATE0,
// answers "ERROR" for card errors until AT+CMEE=1 (then "+CME ERROR: <n>", and
// the text after AT+CMEE=2), reports message errors as "+CMS ERROR: <n>", and
// after AT+CSCS="GSM" reads and writes quoted text in the GSM 7-bit default
// alphabet. The simulator's own API always takes and gives UTF-8.
//
// Its state (SIM, registration, operators, contexts, the WAN call, messages...)
// is the CardState of card_state.h: change it with Edit(), read it with
// Snapshot(). Setters that must also make the card report something (for
// instance a registration change) are methods of this class.
//
// The default card: a SIM that asks for PIN 1234 (PUK 12345678, 3 and 10
// attempts), which registers with "26201" ("Wayfarer One", UMTS) once the PIN is
// given; a card that should come up registered gets
//   sim.Edit([](cardsim::CardState& s) { s.sim.pinLock = false; });
// before Plug(). Every Plug() is a power-on: session settings (echo, +CMEE,
// +CSCS, report switches) start afresh, the SIM is locked again, calls are down.
// Registration, WAN call progress (counted in AT_OWANCALL? polls) and voice
// call progress happen at once unless CardState asks for a delay.
//
// The commands the card understands are registered per area in
// commands_<area>.cpp; AddCommand() adds or overrides one for a test.
//
// Hang-up and unplug use ioctl(TIOCVHANGUP), which needs root: then a host's
// blocked read() on the port returns 0 as with the real driver. Without root
// the pseudo-terminal is closed instead and the host's read() fails with EIO.
//
// Thread safety: every method may be called from any thread at any time.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/lib/card.h"
#include "sim/lib/card_state.h"
#include "sim/lib/driver_tree.h"

namespace cardsim {

class PtyPort;
class TunDevice;

enum class Role { Application, Modem, Network, Diagnostics, Application2 };
const char* RoleWord(Role role);  // the word the driver writes: "Application", ...
bool RoleFromWord(const std::string& word, Role* role);

struct PortSpec {
    int index;  // n of ttyHS<n>, 0 to 5
    Role role;
};

struct PlugOptions {
    std::vector<PortSpec> ports{{0, Role::Application}, {2, Role::Modem}};
    bool networkFile = true;  // publish proc/vyn/devices/vyn0 with "Network"
    bool tun = false;         // also create the vyn0 TUN interface (root; see tun_device.h)
};

enum class UnplugOrder {
    FilesFirst,   // withdraw the driver's files, wait gapMs, hang the ports up
    HangUpFirst,  // hang the ports up, wait gapMs, withdraw the files
};

struct UnplugOptions {
    UnplugOrder order = UnplugOrder::FilesFirst;
    int gapMs = 0;
};

class CardSimulator {
  public:
    // root "" makes a fresh temporary directory that the destructor removes;
    // a given root is created if needed and left in place.
    explicit CardSimulator(std::string root = "");
    ~CardSimulator();
    CardSimulator(const CardSimulator&) = delete;
    CardSimulator& operator=(const CardSimulator&) = delete;

    // The directory to use as KITE_ROOT.
    const std::string& Root() const { return tree_.Root(); }

    // ---- Driver ----
    // A fresh card session (echo on, CMEE 0, IRA, SIM locked again...): opens
    // one pseudo-terminal per port, links dev/ttyHS<n> to it, then writes the
    // role files. Unplugs first when plugged. Throws std::runtime_error.
    void Plug(const PlugOptions& options = PlugOptions());
    void Unplug(const UnplugOptions& options = UnplugOptions());
    bool Plugged() const;
    // The driver lets go of the ports (a host's read() returns 0) but the files
    // stay. Returns false when the hang-up needs root and was refused.
    bool HangUp();
    // A role file whose device node is missing (the driver is inconsistent);
    // ClearBrokenRole removes that file again.
    void PublishBrokenRole(int index, const std::string& word);
    void ClearBrokenRole(int index);
    // ICMP echo requests answered on vyn0 since the plug (0 without a TUN).
    int EchoesAnswered() const;
    // The pseudo-terminal slave behind ttyHS<n> ("" when not published).
    std::string SlavePath(int index) const;
    // The device path as the host names it, without root: "/dev/ttyHS<n>".
    static std::string DevicePath(int index);

    // ---- Card state ----
    void Edit(const std::function<void(CardState&)>& change);
    CardState Snapshot() const;
    // Direct access for advanced use (hold card.Hold() while touching state).
    Card& GetCard() { return card_; }
    // Adds or overrides a command in the card's table (pattern syntax of command_table.h).
    void AddCommand(const std::string& pattern, CommandHandler handler);

    // ---- Card behaviour: each setter also sends what a real card would report ----
    // Re-evaluates registration after Edit() changed the SIM, radio or network.
    void Refresh();
    void SetSimInserted(bool inserted);            // registration follows
    void SetSimNotReady(int queries);              // the next N "AT+CPIN?" answer +CME ERROR: 522
    void SetBusy(int commands);                    // the next N extended commands answer 769
    void SetCoverage(bool coverage);               // no network: "+CREG: 2" (searching)
    void SetRoaming(bool roaming);                 // registered as 5 instead of 1
    void SetSignal(int rssi, int ber);             // "_OSIGQ:" / "*MCSQ:" while registered
    void SetAntennaLevel(int level);               // "_OEANT:" while registered on UMTS
    void SetTechnology(int technology);            // "_OSSYSI:": 0 GSM/GPRS, 2 UMTS
    void SetCellType(int cellType);                // "_OCTI:": 3 is EDGE
    void IncomingCall(const std::string& number);  // "RING" and "+CLIP:"
    void RemoteHangUp();                           // "NO CARRIER" for a call in progress
    void DropWanCall();                            // the network ends the data call: "_OGACT: 1,0"
    // A message arrives into the store (PDU in hex, service-centre part
    // included) and is announced with "+CMTI: \"SM\",<index>" when the host's
    // +CNMI asks for it. Returns the index, or -1 when the store is full.
    int ReceiveMessage(const std::string& pdu, int status = 0);
    // A message delivered straight to the host: "+CMT: ,<length>" and the PDU.
    void DeliverMessage(const std::string& pdu);
    // A status report: "+CDS: <length>" and the PDU.
    void DeliverStatusReport(const std::string& pdu);

    // A USSD message the network starts: "+CUSD: <m>,..." in the given form.
    // Status 1 opens a menu whose answers are looked up under "network/".
    void NetworkUssd(const UssdMessage& message);

    // ---- Scripted answers, stalls, injection ----
    // Answers the next `times` commands matching pattern with lines and final
    // ("" = no final result at all). A leading "AT" in the pattern is optional.
    void Script(const std::string& pattern, std::vector<std::string> lines,
                std::string final = "OK", int times = -1, int delayMs = 0);
    void Script(ScriptedAnswer answer);
    void ClearScripts();
    void SetStalled(bool stalled);  // commands are recorded but get no echo and no answer
    void SetAnswerDelayMs(int ms);  // every answer comes this much later (default 0)
    // "\r\n<line>\r\n" on the application port (quoted text converted like answers).
    void Unsolicited(const std::string& line);
    // A two-line report: header, then data (a PDU in hex) on its own line.
    void UnsolicitedWithData(const std::string& header, const std::string& data);
    // Bytes exactly as given (CR CR LF, NUL, garbage, 2000-byte lines...).
    void InjectRaw(const std::string& bytes);
    // The bytes one write() at a time, gapMs apart.
    void InjectBytewise(const std::string& bytes, int gapMs = 1);

    // ---- Transcript ----
    std::vector<TranscriptEntry> Transcript() const;
    size_t TranscriptSize() const;
    void ClearTranscript();
    // Waits until a command line matching pattern ("AT+CPIN?", "AT+COPS=*")
    // has arrived, looking at entries from index fromIndex on.
    bool WaitForCommand(const std::string& pattern, int timeoutMs = 2000,
                        size_t fromIndex = 0) const;
    int CountCommands(const std::string& pattern) const;

  private:
    void WithdrawFiles();
    void HangUpPorts();
    void ClosePorts();

    bool ownsRoot_ = false;
    DriverTree tree_;
    Card card_;
    mutable std::mutex plugMutex_;
    PlugOptions plugged_;
    bool isPlugged_ = false;
    std::map<int, std::unique_ptr<PtyPort>> ports_;  // destroyed before card_
    std::unique_ptr<TunDevice> tun_;
};

}  // namespace cardsim
