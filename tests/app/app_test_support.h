// SPDX-License-Identifier: GPL-2.0-or-later
// Shared pieces of the application tests: the fake modem library, a fixture
// that runs each case against a clean device record with message boxes
// answered by the test, and helpers to work through the GUI's queues.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/string.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/app_library.h"

class FrameMain;
class SarvoApp;

// True once the test program runs inside a wx application on an X server.
bool GuiAvailable();
// Why there is no GUI (for skip messages).
std::string GuiUnavailableReason();

// What the fake card reports through the getters.
struct FakeDevice {
    int deviceState = 0;
    int connectionState = 0;
    int packetSwitchedState = 0;
    std::string operatorName;
    int technology = 0;
    int edgeState = 0;
    int hsdpaState = 0;
    int signalQuality = 0;
};

class FakeLibrary : public AppLibrary {
  public:
    FakeLibrary();

    MOCK_METHOD(int, IsInitialized, (), (override));
    MOCK_METHOD(KtResult, Initialize, (KtEventCallback, KtErrorCallback), (override));
    MOCK_METHOD(KtResult, Uninitialize, (), (override));
    MOCK_METHOD(KtResult, FreeMemory, (void*), (override));
    MOCK_METHOD(KtResult, InitDevice, (int, int), (override));
    MOCK_METHOD(KtResult, GetDeviceState, (int*), (override));
    MOCK_METHOD(KtResult, GetConnectionState, (int*), (override));
    MOCK_METHOD(KtResult, GetPacketSwitchedState, (int*), (override));
    MOCK_METHOD(KtResult, GetOperatorName, (char*, unsigned, int*), (override));
    MOCK_METHOD(KtResult, GetEdgeNetworkState, (int*), (override));
    MOCK_METHOD(KtResult, GetHsdpaNetworkState, (int*), (override));
    MOCK_METHOD(KtResult, GetSignalQuality, (int*, int*), (override));
    MOCK_METHOD(KtResult, Connect, (const char*, const char*, const char*), (override));
    MOCK_METHOD(KtResult, Disconnect, (), (override));
    MOCK_METHOD(KtResult, GetPdpContext, (int, char*, unsigned), (override));
    MOCK_METHOD(KtResult, SetPdpContext, (int, const char*), (override));
    MOCK_METHOD(KtResult, GetImsi, (char*, unsigned), (override));
    MOCK_METHOD(KtResult, GetPinState, (int*), (override));
    MOCK_METHOD(KtResult, EnterPin, (const char*), (override));
    MOCK_METHOD(KtResult, GetPinRetryCounters, (int*, int*), (override));
    MOCK_METHOD(KtResult, GetOperatorCode, (char*, unsigned), (override));
    MOCK_METHOD(KtResult, ScanNetworks, (std::vector<NetworkEntry>*), (override));
    MOCK_METHOD(KtResult, SelectNetwork, (int, int, int), (override));
    MOCK_METHOD(KtResult, ListSmsMessages, (std::vector<SmsRecord>*), (override));
    MOCK_METHOD(KtResult, ReadSmsMessage, (int, SmsRecord*), (override));
    MOCK_METHOD(KtResult, DeleteSmsMessage, (int), (override));
    MOCK_METHOD(KtResult, SendSmsMessage, (const SmsRecord&), (override));
    MOCK_METHOD(KtResult, GetSmsStorageState, (int*, int*), (override));
    MOCK_METHOD(KtResult, SendUssd, (const char*, UssdReply*), (override));
    MOCK_METHOD(KtResult, AnswerUssd, (const char*, UssdReply*), (override));
    MOCK_METHOD(KtResult, CancelUssd, (), (override));
    // By default a library without whole messages: one part at a time.
    MOCK_METHOD(KtResult, ListJoinedSmsMessages, (std::vector<JoinedSms>*), (override));
    MOCK_METHOD(KtResult, SendSmsText, (const SmsRecord&, const std::string&, int, int*),
                (override));
    MOCK_METHOD(int, MaxSmsParts, (), (override));
    MOCK_METHOD(std::string, FailureSentence, (KtResult), (override));

    FakeDevice device;
    std::string storedApn;
    // Empty: the SIM's network is unknown, so no APN is suggested.
    std::string imsi;
    // The registered network's code; empty: not registered.
    std::string operatorCode;
    int pinState = 1;
    int pinAttempts = 3;
    std::vector<NetworkEntry> networks;
    // The card's message storage as the fake lists it.
    std::vector<SmsRecord> messages;
    int storageTotal = 30;
};

struct NotificationCall {
    std::string summary;
    std::string body;
    std::function<void()> onClick;
};

struct BoxCall {
    wxString text;
    wxString caption;
    long style;
    wxWindow* parent;
};

// Records the custom events that reach any handler, in the order handled.
class AppEventRecorder : public wxEventFilter {
  public:
    AppEventRecorder();
    ~AppEventRecorder() override;
    int FilterEvent(wxEvent& event) override;

    struct Seen {
        wxEventType type;
        long extra;
        wxObject* object;
        wxString text;  // a command event's string and number
        int number;
    };
    std::vector<Seen> seen;
    std::vector<wxEventType> Types() const;
};

// Every case starts from an empty device record, the fake library installed
// and boxes answered from `answers` (wxOK when empty); GUI cases skip when
// there is no X server.
class AppTest : public testing::Test {
  protected:
    virtual bool NeedsDisplay() const { return true; }
    void SetUp() override;
    void TearDown() override;

    // Creates the main window and makes it the application's.
    FrameMain* OpenMainWindow();
    // Works through queued events, idle handlers and pending deletions.
    void Pump();

    // Makes the fake card report the given values and delivers the
    // notifications, as the library would, then pumps.
    void Notify(int kind);
    void SetDeviceState(int state);
    void SetRegistration(int state, const std::string& operatorName, int technology);
    void SetConnectionState(int state);
    void SetSignalQuality(int value);
    // A ready card: initialised, registered at "Testnet" with GPRS.
    void MakeReady();

    testing::NiceMock<FakeLibrary> library;
    std::vector<BoxCall> boxes;
    std::vector<NotificationCall> notificationsShown;
    std::deque<int> answers;
    FrameMain* frame = nullptr;
    SarvoApp* app = nullptr;
    // XDG_CONFIG_HOME of the case, removed afterwards.
    std::string configDirectory;
    // The APN suggestion list: the rows offered, and the row the "user" picks.
    std::vector<wxString> offeredApns;
    int apnAnswer = -1;
};

// A case that needs no display; it still gets the fake library and boxes.
class AppLogicTest : public AppTest {
  protected:
    bool NeedsDisplay() const override { return false; }
};

wxString BoxText(const char* text, KtResult code);
