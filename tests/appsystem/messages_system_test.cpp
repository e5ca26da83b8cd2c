// SPDX-License-Identifier: GPL-2.0-or-later
// The messages window as a user meets it: the real program on a private X
// server against the simulated card, opened with its shortcut; a message
// read and answered (the sent PDU checked with python3-gammu), a message
// that arrives while the window is open, a delete after the confirmation,
// a balance query, an operator menu and the provider database's balance
// code; in a UTF-8 locale, a greeting and a long message read, sent and
// deleted whole. Screenshots of every stage go to the build tree
// (messages-screens/).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "appsystem/desktop_session.h"
#include "sim/lib/card_simulator.h"
#include "support/locale_guard.h"

namespace {

const std::string kProgram = std::string(KITE_TEST_BUILD_DIR) + "/app/WayfarerlinkConnect";
const std::string kScreens = std::string(KITE_TEST_BUILD_DIR) + "/messages-screens";
const std::string kOracle = std::string(KITE_TEST_SOURCE_DIR) + "/tests/sms/gammu_oracle.py";
const char* const kMainTitle = "^Wayfarerlink Connect$";
const char* const kMessagesTitle = "^Messages$";

// "How are you?" from +31641600986, 2002-08-26.
const char kOlder[] =
    "07911326040000F0040B911346610089F60000208062917314080CC8F71D14969741F977FD07";
// "Hello" from +15123456789, 2026-12-14 01:00.
const char kNewer[] = "07911326040000F0040B915121436587F900006221411000008005C8329BFD06";

// Window-relative centres of the messages window's controls.
constexpr int kFirstRowX = 60, kFirstRowY = 48;
constexpr int kButtonsY = 220, kReplyX = 48, kDeleteX = 224;
constexpr int kComposeX = 280, kComposeY = 297;
constexpr int kSendX = 512, kSendY = 342;
constexpr int kUssdY = 378, kUssdFieldX = 135, kUssdSendX = 256, kBalanceX = 369;

constexpr int kWaitMs = 15000;

class MessagesSystem : public ::testing::Test {
  protected:
    void SetUp() override {
        SKIP_OR_FAIL_WITHOUT_PROGRAMS({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/import",
                                       "/usr/bin/identify", "/usr/bin/python3", kProgram});
        std::string error;
        ASSERT_TRUE(display.Start(&error)) << error;
        desktop = std::make_unique<Desktop>(display.Name());
        mkdir(kScreens.c_str(), 0755);
        const std::string root = sim.Root();
        // The provider database of the SIM's network (262-01) under the root.
        const std::string dir = root + "/usr/share/mobile-broadband-provider-info";
        RunTool({"/bin/mkdir", "-p", dir});
        std::ofstream(dir + "/serviceproviders.xml")
            << "<serviceproviders><country code=\"de\"><provider><name>One</name><gsm>"
               "<network-id mcc=\"262\" mnc=\"01\"/><balance-check><ussd>*100#</ussd>"
               "</balance-check></gsm></provider></country></serviceproviders>\n";
        mkdir((root + "/bin").c_str(), 0755);
        programCopy = root + "/bin/WayfarerlinkConnect";
        RunTool({"/bin/cp", kProgram, programCopy});
    }

    std::vector<std::string> Environment() const {
        return {"KITE_ROOT=" + sim.Root(),
                "DISPLAY=" + display.Name(),
                "PATH=/usr/sbin:/usr/bin:/sbin:/bin",
                "HOME=" + sim.Root(),
                "NO_AT_BRIDGE=1",
                "GDK_BACKEND=x11"};
    }

    void Shot(const std::string& stage) {
        const std::string path = kScreens + "/" + stage + ".png";
        EXPECT_GT(desktop->Screenshot(path), 1) << "blank screen at " << stage;
    }

    // The fields python3-gammu decodes from a PDU.
    std::string Decoded(const std::string& pdu) {
        return RunTool({"/usr/bin/python3", kOracle, "decode", pdu}, 10000).output;
    }

    size_t Requests() { return sim.Snapshot().ussd.requests.size(); }

    // Starts the program on the plugged card, waits for its set-up and opens
    // the messages window with the main window's shortcut; the window lists
    // the card's messages at once, and this returns once it has.
    bool OpenMessagesWindow(DesktopProgram& program, const std::vector<std::string>& environment,
                            std::string* mainWindow, std::string* window) {
        if (!program.Start(programCopy, {"-log"}, environment)) return false;
        *mainWindow = desktop->WaitForWindow(kMainTitle, kWaitMs);
        if (mainWindow->empty() ||
            !program.WaitForOutput("Kt: Device state changed to Initialized", kWaitMs)) {
            return false;
        }
        const int listsBefore = sim.CountCommands("AT+CMGL=4");
        if (!desktop->Key(*mainWindow, "ctrl+m")) return false;
        *window = desktop->WaitForWindow(kMessagesTitle, kWaitMs);
        return !window->empty() &&
               WaitUntil([&] { return sim.CountCommands("AT+CMGL=4") > listsBefore; });
    }

    cardsim::CardSimulator sim;
    VirtualDisplay display;
    std::unique_ptr<Desktop> desktop;
    std::string programCopy;
};

TEST_F(MessagesSystem, ReadReplyDeleteArrivalAndUssd) {
    sim.Edit([](cardsim::CardState& s) {
        s.sim.pinLock = false;
        s.sms.messages[1] = {1, kOlder};
    });
    sim.Plug();
    DesktopProgram program;
    std::string mainWindow, window;
    ASSERT_TRUE(OpenMessagesWindow(program, Environment(), &mainWindow, &window))
        << program.Output();
    ASSERT_TRUE(desktop->Click(window, kFirstRowX, kFirstRowY));
    Shot("messages-read");

    // Reply: the number of the selected message, the typed text.
    ASSERT_TRUE(desktop->Click(window, kReplyX, kButtonsY));
    ASSERT_TRUE(desktop->Click(window, kComposeX, kComposeY));
    ASSERT_TRUE(desktop->Type(window, "Fine, thanks"));
    Shot("messages-reply");
    ASSERT_TRUE(desktop->Click(window, kSendX, kSendY));
    ASSERT_TRUE(WaitUntil([&] { return sim.Snapshot().sms.sent.size() == 1; })) << program.Output();
    const std::string sent = Decoded(sim.Snapshot().sms.sent[0]);
    EXPECT_NE(sent.find("type=Submit"), std::string::npos) << sent;
    EXPECT_NE(sent.find("number=+31641600986"), std::string::npos) << sent;
    // "Fine, thanks" in hexadecimal UTF-8.
    EXPECT_NE(sent.find("text=46696E652C207468616E6B73"), std::string::npos) << sent;

    // A message that arrives while the window is open appears on top.
    const int listsBeforeArrival = sim.CountCommands("AT+CMGL=4");
    ASSERT_EQ(sim.ReceiveMessage(kNewer), 2);
    ASSERT_TRUE(WaitUntil([&] { return sim.CountCommands("AT+CMGL=4") > listsBeforeArrival; }))
        << program.Output();
    ASSERT_TRUE(desktop->Click(window, kFirstRowX, kFirstRowY));
    Shot("messages-arrived");

    // Delete the newest after the confirmation; the older one stays.
    ASSERT_TRUE(desktop->Click(window, kDeleteX, kButtonsY));
    const std::string box = desktop->WaitForWindow(kMessagesTitle, kWaitMs, {window, mainWindow});
    ASSERT_FALSE(box.empty());
    Shot("messages-delete-confirmation");
    ASSERT_TRUE(desktop->Key(box, "Return"));
    ASSERT_TRUE(WaitUntil([&] { return sim.Snapshot().sms.messages.size() == 1; }))
        << program.Output();
    EXPECT_EQ(sim.Snapshot().sms.messages.begin()->second.pdu, kOlder);
    // It was read again before the delete.
    EXPECT_GE(sim.CountCommands("AT+CMGR=2"), 1);

    // A balance query typed in, then a menu answered in place.
    ASSERT_TRUE(desktop->Click(window, kUssdFieldX, kUssdY));
    ASSERT_TRUE(desktop->Type(window, "*110#"));
    ASSERT_TRUE(desktop->Click(window, kUssdSendX, kUssdY));
    ASSERT_TRUE(WaitUntil([&] { return Requests() == 1; })) << program.Output();
    ASSERT_TRUE(WaitUntil([&] { return !sim.Snapshot().ussd.menu.empty(); }));
    Shot("ussd-menu");
    ASSERT_TRUE(desktop->Click(window, kUssdFieldX, kUssdY));
    ASSERT_TRUE(desktop->Type(window, "1"));
    ASSERT_TRUE(desktop->Click(window, kUssdSendX, kUssdY));
    ASSERT_TRUE(WaitUntil([&] { return Requests() == 2; })) << program.Output();
    EXPECT_EQ(sim.Snapshot().ussd.requests[1], "1");
    Shot("ussd-menu-answered");

    // "Check balance" sends the code the provider database gives for 262-01.
    ASSERT_TRUE(desktop->Click(window, kBalanceX, kUssdY));
    ASSERT_TRUE(WaitUntil([&] { return Requests() == 3; })) << program.Output();
    EXPECT_EQ(sim.Snapshot().ussd.requests[2], "*100#");
    Shot("ussd-balance");

    program.Kill();
}

// A FIFO at the provider database's name, which nobody ever writes: the
// balance code is looked up off the window's thread and the FIFO is refused
// at once, so the window opens and works, without the balance button.
TEST_F(MessagesSystem, AFifoAtTheProviderDatabaseLeavesTheWindowWorking) {
    const std::string database =
        sim.Root() + "/usr/share/mobile-broadband-provider-info/serviceproviders.xml";
    ASSERT_EQ(unlink(database.c_str()), 0);
    ASSERT_EQ(mkfifo(database.c_str(), 0644), 0);
    sim.Edit([](cardsim::CardState& s) { s.sim.pinLock = false; });
    sim.Plug();
    DesktopProgram program;
    std::string mainWindow, window;
    ASSERT_TRUE(OpenMessagesWindow(program, Environment(), &mainWindow, &window))
        << program.Output();
    // The balance button is disabled: its click sends nothing, and the
    // code typed after it is the first request.
    ASSERT_TRUE(desktop->Click(window, kBalanceX, kUssdY));
    ASSERT_TRUE(desktop->Click(window, kUssdFieldX, kUssdY));
    ASSERT_TRUE(desktop->Type(window, "*110#"));
    ASSERT_TRUE(desktop->Click(window, kUssdSendX, kUssdY));
    ASSERT_TRUE(WaitUntil([&] { return Requests() >= 1; })) << program.Output();
    EXPECT_EQ(sim.Snapshot().ussd.requests[0], "*110#");
    program.Kill();
}

// ---- Long messages and UTF-8 text ----------------------------------------------

// "Grüße €" from +4917612345678, 2026-03-01 09:30 (GSM 7-bit: ü and ß are
// letters of the alphabet, € an escape pair).
const char kGreeting[] = "0791947101670000040D91947116325476F80000623010900300000847B9DF53066DCA";
const std::string kGreetingText = "Grüße €";

std::string Repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// 400 characters with a euro sign, in three parts as another phone cut
// them (the middle one 151 GSM places).
const std::vector<std::string> kLongParts = {
    Repeat("abcdefghi ", 15),
    Repeat("abcdefghi ", 5) + "Price: 5€ " + Repeat("jklmnopqr ", 9),
    Repeat("jklmnopqr ", 10),
};
const std::string kLongText = kLongParts[0] + kLongParts[1] + kLongParts[2];

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (const unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 0xF];
    }
    return hex;
}

// One field of the oracle's decoding.
std::string Field(const std::string& decoded, const std::string& key) {
    const std::string start = key + "=";
    std::istringstream lines(decoded);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(start, 0) == 0) return line.substr(start.size());
    }
    return "";
}

constexpr int kFullTextX = 280, kFullTextY = 172;

// Run in each UTF-8 locale the machine has: C.UTF-8 always, en_US.UTF-8
// from scripts/setup.sh.
class LongMessagesSystem : public MessagesSystem,
                           public ::testing::WithParamInterface<const char*> {
  protected:
    // Screenshots per locale: "long-en_US-read".
    void Shot(const std::string& stage) {
        const std::string locale = GetParam();
        MessagesSystem::Shot("long-" + locale.substr(0, locale.find('.')) + "-" + stage);
    }

    // A stored-sent part as python3-gammu encodes it, with the header of
    // part `part` of three under reference 0x5A.
    std::string StoredPart(int part) {
        const std::string header = "0500035A030" + std::to_string(part);
        return RunTool({"/usr/bin/python3", kOracle, "encode", "+491710760000", "+4917699887766",
                        "7bit", "-1", "0", Hex(kLongParts[part - 1]), header},
                       10000)
            .output;
    }

    // The whole text of the full-text box, copied as a person would.
    bool FullTextIs(const std::string& window, const std::string& expected) {
        if (!desktop->Click(window, kFullTextX, kFullTextY) || !desktop->Key(window, "ctrl+a") ||
            !desktop->Key(window, "ctrl+c")) {
            return false;
        }
        return WaitUntil([&] { return desktop->Clipboard() == expected; });
    }

    // The texts of the sent PDUs from `from` on, joined in order, and
    // their headers.
    std::string SentText(size_t from, std::vector<std::string>* headers) {
        std::string text;
        const std::vector<std::string> sent = sim.Snapshot().sms.sent;
        for (size_t i = from; i < sent.size(); ++i) {
            const std::string decoded = Decoded(sent[i]);
            headers->push_back(Field(decoded, "udh"));
            std::string bytes;
            const std::string hex = Field(decoded, "text");
            for (size_t at = 0; at + 1 < hex.size(); at += 2) {
                bytes += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
            }
            text += bytes;
        }
        return text;
    }
};

TEST_P(LongMessagesSystem, Utf8AndLongMessagesAreReadSentAndDeletedWhole) {
    KITE_REQUIRE_INSTALLED(HaveProgram("/usr/bin/xclip"), "xclip");
    {
        LocaleGuard guard(GetParam());
        REQUIRE_LOCALE(guard, GetParam());
    }
    std::vector<std::string> parts;
    for (int part = 1; part <= 3; ++part) {
        parts.push_back(StoredPart(part));
        ASSERT_GT(parts.back().size(), 100u) << "python3-gammu encodes the parts";
        parts.back().erase(parts.back().find_last_not_of("\n") + 1);
    }
    sim.Edit([&](cardsim::CardState& s) {
        s.sim.pinLock = false;
        s.sms.messages[1] = {1, kGreeting};
        // Stored out of order, as parts may arrive.
        s.sms.messages[2] = {3, parts[2]};
        s.sms.messages[3] = {3, parts[0]};
        s.sms.messages[4] = {3, parts[1]};
    });
    sim.Plug();
    DesktopProgram program;
    std::vector<std::string> environment = Environment();
    environment.push_back(std::string("LC_ALL=") + GetParam());
    std::string mainWindow, window;
    ASSERT_TRUE(OpenMessagesWindow(program, environment, &mainWindow, &window)) << program.Output();

    // Two rows: the long message (written here, so the newest) whole, then
    // the greeting.
    ASSERT_TRUE(desktop->Click(window, kFirstRowX, kFirstRowY));
    Shot("read");
    EXPECT_TRUE(FullTextIs(window, kLongText)) << desktop->Clipboard();
    ASSERT_TRUE(desktop->Click(window, kFirstRowX, kFirstRowY));
    ASSERT_TRUE(desktop->Key(window, "Down"));
    EXPECT_TRUE(FullTextIs(window, kGreetingText)) << desktop->Clipboard();
    Shot("greeting-read");

    // A reply in UTF-8, then a long one: each goes whole.
    ASSERT_TRUE(desktop->Click(window, kReplyX, kButtonsY));
    ASSERT_TRUE(desktop->Click(window, kComposeX, kComposeY));
    ASSERT_TRUE(desktop->Type(window, kGreetingText));
    ASSERT_TRUE(desktop->Click(window, kSendX, kSendY));
    ASSERT_TRUE(WaitUntil([&] { return sim.Snapshot().sms.sent.size() == 1; })) << program.Output();
    std::vector<std::string> headers;
    EXPECT_EQ(SentText(0, &headers), kGreetingText);
    EXPECT_EQ(headers, std::vector<std::string>{""});
    EXPECT_NE(Decoded(sim.Snapshot().sms.sent[0]).find("number=+4917612345678"), std::string::npos);

    ASSERT_TRUE(desktop->Click(window, kComposeX, kComposeY));
    ASSERT_TRUE(desktop->Type(window, kLongText));
    Shot("composed");
    ASSERT_TRUE(desktop->Click(window, kSendX, kSendY));
    ASSERT_TRUE(WaitUntil([&] { return sim.Snapshot().sms.sent.size() == 4; })) << program.Output();
    headers.clear();
    EXPECT_EQ(SentText(1, &headers), kLongText);
    ASSERT_EQ(headers.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // Six octets: concatenation, one reference shared, part i + 1 of 3.
        EXPECT_EQ(headers[i].substr(0, 6), "050003") << headers[i];
        EXPECT_EQ(headers[i].substr(6, 2), headers[0].substr(6, 2)) << headers[i];
        EXPECT_EQ(headers[i].substr(8), "030" + std::to_string(i + 1)) << headers[i];
    }
    Shot("sent");

    // Deleting the long message removes its three parts; the greeting stays.
    ASSERT_TRUE(desktop->Click(window, kFirstRowX, kFirstRowY));
    ASSERT_TRUE(desktop->Click(window, kDeleteX, kButtonsY));
    const std::string box = desktop->WaitForWindow(kMessagesTitle, kWaitMs, {window, mainWindow});
    ASSERT_FALSE(box.empty());
    Shot("delete-confirmation");
    ASSERT_TRUE(desktop->Key(box, "Return"));
    ASSERT_TRUE(WaitUntil([&] { return sim.Snapshot().sms.messages.size() == 1; }))
        << program.Output();
    EXPECT_EQ(sim.Snapshot().sms.messages.begin()->second.pdu, kGreeting);

    program.Kill();
}

INSTANTIATE_TEST_SUITE_P(Utf8Locales, LongMessagesSystem,
                         ::testing::Values("C.UTF-8", "en_US.UTF-8"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             name.erase(name.find('.'), 1);
                             name.erase(name.find('-'), 1);
                             return name;
                         });

}  // namespace
