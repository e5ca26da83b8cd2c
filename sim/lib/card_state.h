// SPDX-License-Identifier: GPL-2.0-or-later
// Everything the simulated card remembers. Tests reach it through
// CardSimulator::Edit() / Snapshot(); handlers through Card::State().
// Text is UTF-8; the card converts quoted text at the wire.
//
// After changing fields that move registration (sim.*, network.coverage,
// network.roaming, radio.*) through Edit(), call CardSimulator::Refresh() so
// the card reports the change, or use the CardSimulator setters that do both.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace cardsim {

// Settings of the current power-on session: a plug starts a fresh session
// (a real card loses them when it loses power); ATZ resets them too.
struct SessionSettings {
    bool echo = true;                // ATE
    int cmee = 0;                    // +CMEE: 0 "ERROR", 1 numeric, 2 text
    std::string charset = "IRA";     // +CSCS: "IRA" or "GSM"
    int cregMode = 0;                // +CREG=n: 1 "+CREG: <stat>", 2 with location
    int cgregMode = 0;               // +CGREG=n
    bool octiReports = false;        // _OCTI=1: "_OCTI: <cell type>"
    bool ossysiReports = false;      // _OSSYS=1: "_OSSYSI: <technology>"
    bool osigqReports = false;       // _OSQI=1: "_OSIGQ: <rssi>,<ber>"
    bool oeantReports = false;       // _OEANT=1: "_OEANT: <level>"
    bool ogactReports = false;       // _OGACT=1: "_OGACT: <cid>,<state>"
    bool mcsqReports = false;        // *MCSQ=1: "*MCSQ: <rssi>,<ber>"
    bool mrinfoReports = false;      // *MRINFO=1
    bool clip = false;               // +CLIP=1: "+CLIP:" after RING
    int copsFormat = 0;              // +COPS=3,<format>: 0 long, 1 short, 2 numeric
    std::string cnmi = "0,0,0,0,0";  // +CNMI as set
    int cmgf = 0;                    // +CMGF: 0 PDU mode (the only one this card has)
};

struct SimCard {
    bool inserted = true;  // no SIM: SIM commands answer +CME ERROR: 10
    std::string pin = "1234";
    std::string puk = "12345678";
    bool pinLock = true;        // +CLCK "SC": the PIN is asked at power-on
    bool unlocked = false;      // open in this session: PIN given, or no lock at power-on
    int pinAttempts = 3;        // left; 0 means "SIM PUK"
    int pukAttempts = 10;       // left; 0 means blocked for good (+CME ERROR: 13)
    int notReadyQueries = 0;    // the next N "AT+CPIN?" answer +CME ERROR: 522
    std::string forcedPinText;  // when set, "+CPIN: <this>" whatever the state
    std::string imsi = "262019876543210";
    std::string iccid = "8949020000123456789";  // digits in reading order
    std::string ownNumber = "+491701234567";
    std::string obls;  // when set, the "_OBLS: " values (e.g. "1,0,1")
    int osrls = 1;     // "_OSRLS: <n>"

    // "READY", "SIM PIN", "SIM PUK" or "" when blocked for good.
    std::string PinText() const;
    bool Ready() const { return inserted && !PinText().empty() && PinText() == "READY"; }
};

struct Operator {
    std::string code;      // MCC and MNC, e.g. "26201"
    std::string longName;  // may hold any UTF-8 the GSM alphabet has, CR/LF too
    std::string shortName;
    int act = 2;  // 0 GSM, 2 UTRAN
    bool forbidden = false;
};

enum class ScanStyle {
    Standard,           // +COPS: (2,"long","short","26201",2),(...),,(0-4),(0-2)
    StandardNoAct,      // the same without the AcT field
    OneLinePerOperator  // +COPS: (2,"long","short","26201") on a line each
};

struct Network {
    bool coverage = true;         // a network is there to register with
    bool roaming = false;         // registered stat 5 instead of 1
    bool denied = false;          // stat 3
    bool packetAttach = true;     // +CGATT: packet registration follows circuit registration
    int registrationDelayMs = 0;  // time from SIM ready / radio on to registered
    int csStat = 0;               // what the card last reported ("+CREG:")
    int psStat = 0;               // "+CGREG:"
    std::string lac = "00C3";
    std::string cellId = "0000A13F";
    int copsMode = 0;                // 0 automatic, 1 manual, 2 deregister
    std::string homeCode = "26201";  // the network the card registers with
    std::vector<Operator> operators = {
        {"26201", "Wayfarer One", "WF1", 2, false},
        {"26202", "Second Net", "SN2", 2, false},
        {"26203", "Third GSM", "TG3", 0, true},
    };
    ScanStyle scanStyle = ScanStyle::Standard;
    int scanDelayMs = 0;
    int technology = 2;     // "_OSSYSI:" / "_OSSYS:": 0 GSM/GPRS, 2 UMTS, 3 none
    int cellType = 3;       // "_OCTI:": 1 GSM, 2 GPRS, 3 EDGE
    int wcdmaCellType = 2;  // "_OWCTI:": 1 WCDMA, 2 HSDPA, 3 HSUPA
    int rssi = 21;          // "+CSQ:" while registered
    int ber = 99;
    int antennaLevel = 4;                    // "_OEANT:"
    std::string opsysRange = "(0-5),(0-2)";  // "_OPSYS: " test answer
    int opsysMode = 3;                       // "_OPSYS: <mode>,2"
};

struct Radio {
    int cfun = 1;  // +CFUN: 1 full, 4 radio off, 0 minimum
    int oair = 0;  // _OAIR bit set: bit 0 set = air interface off
    bool On() const { return cfun == 1 && (oair & 1) == 0; }
};

struct Band {
    std::string name;  // "EGSM", "DCS", "U2100", ...
    bool enabled;
};

struct PdpContext {
    std::string type = "IP";
    std::string apn;
};

enum class WanOutcome {
    ComesUp,  // state 1 after connectPolls polls
    Fails,    // state 3 after connectPolls polls
    Drops     // comes up, then falls to 0 after dropAfterPolls more polls
};

struct WanCall {
    int state = 0;         // "_OWANCALL: 1,<state>": 0 down, 1 up, 2 connecting, 3 failed
    int connectPolls = 0;  // "AT_OWANCALL?" polls that still show 2
    WanOutcome outcome = WanOutcome::ComesUp;
    int dropAfterPolls = 3;
    int pollsSeen = 0;     // polls since the call was started
    bool reports = false;  // the third argument of the start command
    std::string ip = "10.64.1.23";
    std::string gateway = "10.64.1.1";
    std::string dns1 = "10.11.12.13";
    std::string dns2 = "10.11.12.14";
    int authType = 0;  // $QCPDPP
    std::string authUser;
    std::string authPassword;
};

struct Identity {
    std::string imei = "351234567890123";
    std::string serial = "S4N0R1";        // after the comma of "+CGSN" and in "_OGSN:"
    bool cgsnCommaForm = true;            // "+CGSN" answers "<imei>,<serial>"
    std::string hardwareVersion = "2.1";  // "_OHWV: "; empty answers ERROR
    std::string firmware = "2.8.0Hd (Date: Jan 10 2008, Time: 10:02:52)";
    std::string model = "WL-HSDPA Card";
    std::string lastError = "+CEER: No cause information available";  // "" gives no line
    int ozero = 1;                                                    // "_OZERO: <n>"
    bool voice = true;                                                // "_OPCMENABLE: 1"
    int mrinfo = 2;                                                   // "*MRINFO: <n>,0"
};

enum class DialOutcome { Answered, Busy, NoAnswer };

struct Voice {
    int state = 0;  // 0 idle, 1 dialling, 2 ringing here, 3 connected
    DialOutcome dialOutcome = DialOutcome::Answered;
    int dialProgressMs = 0;  // when the far end answers / refuses after ATD
    std::string dialled;
};

struct StoredMessage {
    int status = 0;   // 27.005: 0 received unread, 1 read, 2 stored unsent, 3 sent
    std::string pdu;  // hex text as the card prints it, SMSC address included
};

struct MessageStore {
    int capacity = 20;
    std::map<int, StoredMessage> messages;  // by index, from firstIndex on
    int firstIndex = 1;                     // storage indexes start here
    std::string smsc = "+491710760000";
    int smscType = 145;
    int nextReference = 1;          // "+CMGS: <mr>"
    int sendFailure = 0;            // when set, sending answers +CMS ERROR: n
    std::vector<std::string> sent;  // PDUs sent with +CMGS / +CMSS, in order
    bool cmtSpace = false;          // "+CMT: ,<length> " (a blank before the line end)
};

// USSD: the network's services by code. A menu (status 1) waits for an
// answer; the answer's service is found under "<menu key>/<answer>".
enum class UssdForm {
    Text,        // quoted text in the session's character set, scheme 15
    Packed7bit,  // GSM 7-bit packed octets in hexadecimal, scheme 15
    Ucs2,        // UTF-16 big-endian in hexadecimal, scheme 72
};

struct UssdMessage {
    int status = 0;    // <m>: 0 done, 1 menu, 2 ended by the network, 4 not supported
    std::string text;  // UTF-8; a line break only in the hexadecimal forms
    UssdForm form = UssdForm::Text;
    bool silent = false;  // the network never answers
};

struct Ussd {
    std::map<std::string, UssdMessage> services = {
        {"*100#", {0, "Your balance is 12.34 EUR.", UssdForm::Text}},
        {"*101#", {0, "Data left: 1.5 GB until 31.12.", UssdForm::Packed7bit}},
        {"*102#", {0, "Guthaben: 5,00 \u20ac \u2013 Gr\u00fc\u00dfe", UssdForm::Ucs2}},
        {"*110#", {1, "1 Balance\n2 Data packs", UssdForm::Packed7bit}},
        {"*110#/1", {0, "Your balance is 12.34 EUR.", UssdForm::Text}},
        {"*110#/2", {1, "1 Buy 1 GB for 5 EUR\n2 Back", UssdForm::Ucs2}},
        {"*110#/2/1", {0, "1 GB booked. Thank you!", UssdForm::Text}},
        {"*199#", {0, "", UssdForm::Text, true}},
    };
    std::string menu;                   // the key of the menu that waits for an answer; "" none
    int replyDelayMs = 0;               // how long the network takes to answer
    int presentation = 0;               // +CUSD=<n>
    std::vector<std::string> requests;  // texts sent with +CUSD=1, in order
};

struct CardState {
    SessionSettings session;
    SimCard sim;
    Network network;
    Radio radio;
    std::vector<Band> bands = {{"EGSM", true},  {"DCS", true},    {"PCS", false}, {"G850", false},
                               {"U2100", true}, {"U1900", false}, {"U850", false}};
    bool bandsQuoted = false;  // "_OPBM: " answer in the quoted style
    std::map<int, PdpContext> contexts = {{1, {"IP", "internet"}}};
    WanCall wan;
    Identity identity;
    Voice voice;
    MessageStore sms;
    Ussd ussd;
    int busyCommands = 0;  // the next N extended commands answer +CME ERROR: 769
};

}  // namespace cardsim
