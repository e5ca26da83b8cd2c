// SPDX-License-Identifier: GPL-2.0-or-later
// The event bridge: library notifications in, mirrored values and window
// events out, with the fake library standing in for the card.
#include <cstring>
#include <thread>

#include "app/app_device_model.h"
#include "app/app_events.h"
#include "app/app_log.h"
#include "app/frame_main.h"
#include "app/sarvo_app.h"
#include "kite/frame/log.h"
#include "tests/app/app_test_support.h"

namespace {

using testing::_;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Return;

// Fixture that opens the main window, so that events the bridge posts are handled by the frame and
// seen by the recorder.
class DeviceModelTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        if (IsSkipped()) return;
        OpenMainWindow();
    }
    // The custom events the frame handled since the recorder started,
    // without the close events of windows.
    std::vector<wxEventType> Handled() {
        Pump();
        std::vector<wxEventType> types;
        for (wxEventType type : recorder.Types()) {
            if (type != wxEVT_CLOSE_WINDOW) types.push_back(type);
        }
        return types;
    }

    // Each entry in recorder.seen keeps the event's text, number and extra, which the tests use to
    // check what an event carried.
    AppEventRecorder recorder;
};

// The found state makes the bridge call InitDevice(1, 0) exactly once. The following state posts
// EVT_QUERY_APN and then EVT_CHECK_PIN, after both state change events.
TEST_F(DeviceModelTest, FoundCardIsInitialisedThenApnAndPinAreChecked) {
    EXPECT_CALL(library, InitDevice(1, 0)).WillOnce(Return(KtSuccess));
    SetDeviceState(1);
    EXPECT_EQ(AppDeviceModel::GetDeviceState(), 1);
    SetDeviceState(2);
    EXPECT_THAT(Handled(), ElementsAre(EVT_DEVICE_STATE_CHANGED, EVT_DEVICE_STATE_CHANGED,
                                       EVT_QUERY_APN, EVT_CHECK_PIN));
}

// A failed InitDevice posts EVT_DEVICE_INIT_FAILED with the result code in extra. It also logs the
// event line followed by the code in hexadecimal.
TEST_F(DeviceModelTest, FailedInitialisationPostsItsCodeOnce) {
    constexpr KtResult kCode = KtErrorAnswerTimeout;
    EXPECT_CALL(library, InitDevice(1, 0)).WillOnce(Return(kCode));
    KtSetLogging(true);
    std::vector<std::string> log;
    SetAppLogSink([&](const std::string& text) { log.push_back(text); });
    SetDeviceState(1);
    SetAppLogSink({});
    KtSetLogging(false);

    ASSERT_THAT(Handled(), ElementsAre(EVT_DEVICE_STATE_CHANGED, EVT_DEVICE_INIT_FAILED));
    EXPECT_EQ(static_cast<KtResult>(recorder.seen[1].extra), kCode);
    EXPECT_THAT(log, ElementsAre("Event 0 occured\n", "Failed to initialize! (0x84000002)\n"));
}

// On the way from roaming to registering, the operator name is not read again, so the name and the
// technology stay as they were while the network status drops to 0. The fake's new name and the
// expectation of no GetOperatorName calls both check this.
TEST_F(DeviceModelTest, RoamingToRegisteringDropsTheTechnologyButKeepsTheName) {
    SetRegistration(5, "Abroad", 2);
    EXPECT_EQ(AppDeviceModel::GetNetworkStatus(), 4);
    // Cleared so that only the events from the second registration are checked.
    recorder.seen.clear();

    library.device.operatorName = "ShouldNotBeRead";
    EXPECT_CALL(library, GetOperatorName(_, _, _)).Times(0);
    SetRegistration(2, "ShouldNotBeRead", 1);
    EXPECT_THAT(Handled(), ElementsAre(EVT_REGISTRATION_CHANGED, EVT_NETWORK_STATUS_CHANGED));
    EXPECT_EQ(AppDeviceModel::GetNetworkStatus(), 0);
    EXPECT_EQ(AppDeviceModel::GetOperatorName(), "Abroad");
    EXPECT_EQ(AppDeviceModel::GetTechnology(), 2);
}

// The name is cut after its first 16 characters: "A Very Long Oper".
TEST_F(DeviceModelTest, OperatorNameIsCutToSixteenCharacters) {
    SetRegistration(1, "A Very Long Operator Name", 1);
    EXPECT_EQ(AppDeviceModel::GetOperatorName(), "A Very Long Oper");
}

// With technology 2, an EDGE report is mirrored, but the network status stays 4 and no event is
// posted.
TEST_F(DeviceModelTest, EdgeReportOnUmtsChangesNothingVisible) {
    SetRegistration(1, "Testnet", 2);
    recorder.seen.clear();
    library.device.edgeState = 1;
    Notify(EventEdgeState);
    EXPECT_EQ(AppDeviceModel::GetEdgeState(), 1);
    EXPECT_EQ(AppDeviceModel::GetNetworkStatus(), 4);
    EXPECT_THAT(Handled(), IsEmpty());
}

// Two identical reports move the status from 4 to 5 only once, so only one status change event is
// posted.
TEST_F(DeviceModelTest, RepeatedHsdpaReportPostsOnce) {
    SetRegistration(1, "Testnet", 2);
    recorder.seen.clear();
    library.device.hsdpaState = 1;
    Notify(EventHsdpaState);
    Notify(EventHsdpaState);
    EXPECT_THAT(Handled(), ElementsAre(EVT_NETWORK_STATUS_CHANGED));
    EXPECT_EQ(AppDeviceModel::GetNetworkStatus(), 5);
}

// Technology 1 gives status 2, and an EDGE report then raises it to 3.
TEST_F(DeviceModelTest, GprsWithEdgeShowsEdge) {
    SetRegistration(1, "Testnet", 1);
    EXPECT_EQ(AppDeviceModel::GetNetworkStatus(), 2);
    library.device.edgeState = 1;
    Notify(EventEdgeState);
    EXPECT_EQ(AppDeviceModel::GetNetworkStatus(), 3);
}

// The bridge reads the signal quality with a null second argument.
TEST_F(DeviceModelTest, SignalAndConnectionAreMirrored) {
    EXPECT_CALL(library, GetSignalQuality(_, nullptr));
    SetSignalQuality(17);
    SetConnectionState(2);
    EXPECT_EQ(AppDeviceModel::GetSignalQuality(), 17);
    EXPECT_EQ(AppDeviceModel::GetConnectionState(), 2);
    EXPECT_THAT(Handled(), ElementsAre(EVT_SIGNAL_QUALITY_CHANGED, EVT_CONNECTION_STATE_CHANGED));
}

// When a getter fails, the mirror keeps its old values, here connection 2 and device 0, and
// nothing is posted. The fake's device state 1 therefore leads to no InitDevice call.
TEST_F(DeviceModelTest, FailingGetterChangesAndPostsNothing) {
    SetConnectionState(2);
    recorder.seen.clear();
    ON_CALL(library, GetConnectionState(_)).WillByDefault(Return(KtErrorDeviceNotReady));
    ON_CALL(library, GetDeviceState(_)).WillByDefault(Return(KtErrorNotInitialized));
    ON_CALL(library, GetPacketSwitchedState(_)).WillByDefault(Return(KtErrorNotInitialized));
    ON_CALL(library, GetSignalQuality(_, _)).WillByDefault(Return(KtErrorAnswerTimeout));
    EXPECT_CALL(library, InitDevice(_, _)).Times(0);
    library.device.connectionState = 0;
    library.device.deviceState = 1;
    for (int kind :
         {EventDeviceState, EventConnectionState, EventPacketSwitchedState, EventSignalQuality}) {
        Notify(kind);
    }
    EXPECT_EQ(AppDeviceModel::GetConnectionState(), 2);
    EXPECT_EQ(AppDeviceModel::GetDeviceState(), 0);
    EXPECT_THAT(Handled(), IsEmpty());
}

// Kinds the bridge does not use each produce only their log line, in the order they arrive, and no
// window event.
TEST_F(DeviceModelTest, UnusedKindsOnlyLog) {
    KtSetLogging(true);
    std::vector<std::string> log;
    SetAppLogSink([&](const std::string& text) { log.push_back(text); });
    for (int kind : std::initializer_list<int>{EventWcdmaSignalQuality, EventVoiceState,
                                               EventSimState, 7, 10, 11, 12}) {
        Notify(kind);
    }
    SetAppLogSink({});
    KtSetLogging(false);
    EXPECT_THAT(log, ElementsAre("Event 6 occured\n", "Event 8 occured\n", "Event 9 occured\n",
                                 "Event 7 occured\n", "Event 10 occured\n", "Event 11 occured\n",
                                 "Event 12 occured\n"));
    EXPECT_THAT(Handled(), IsEmpty());
}

// The message, status report and USSD records are each freed exactly once, and freeing overwrites
// them, so the posted texts can only match if they were copied first. The message event's text is
// the number and the text joined by a newline. The USSD status travels in number, and the status
// report posts no window event.
TEST_F(DeviceModelTest, DeliveredRecordsAreReleasedAfterTheirTextIsPosted) {
    SmsRecord message = {};
    std::strcpy(message.number, "+4917100001");
    std::strcpy(message.text, "Hi");
    UssdReply ussd = {};
    ussd.status = UssdEndedByNetwork;
    std::strcpy(ussd.text, "Bye");
    int statusRecord = 0;
    // A released record is overwritten at once, as a freed block may be: what
    // the window shows must have been copied out before.
    const auto scribble = [](std::size_t size) {
        // Gives an action for FreeMemory that fills size bytes of the block with 'X' and reports
        // success.
        return [size](void* block) {
            std::memset(block, 'X', size);
            return KtSuccess;
        };
    };
    EXPECT_CALL(library, FreeMemory(&message)).WillOnce(scribble(sizeof message));
    EXPECT_CALL(library, FreeMemory(&statusRecord)).WillOnce(scribble(sizeof statusRecord));
    EXPECT_CALL(library, FreeMemory(&ussd)).WillOnce(scribble(sizeof ussd));
    AppDeviceModel::OnLibraryEvent(EventMessageReceived, reinterpret_cast<int*>(&message));
    AppDeviceModel::OnLibraryEvent(EventStatusReport, &statusRecord);
    AppDeviceModel::OnLibraryEvent(EventUssdReceived, reinterpret_cast<int*>(&ussd));
    // Event 13 carries a storage index, not a block: it goes on in the event.
    AppDeviceModel::OnLibraryEvent(EventMessageStored, reinterpret_cast<int*>(7));
    const std::vector<wxEventType> handled = Handled();
    EXPECT_THAT(handled,
                ElementsAre(EVT_MESSAGE_DELIVERED, EVT_USSD_RECEIVED, EVT_MESSAGES_CHANGED));
    ASSERT_EQ(recorder.seen.size(), 3u);
    EXPECT_EQ(recorder.seen[0].text, "+4917100001\nHi");
    EXPECT_EQ(recorder.seen[1].text, "Bye");
    EXPECT_EQ(recorder.seen[1].number, UssdEndedByNetwork);
    EXPECT_EQ(recorder.seen[2].extra, 7);
}

// OnLibraryError posts EVT_CONNECTION_ERROR with the code in extra. The answer is set before
// Handled pumps, so it is in place when the frame handles the event.
TEST_F(DeviceModelTest, ErrorCallbackPostsItsCode) {
    AppDeviceModel::OnLibraryError(1, KtErrorConnectionLost, 0);
    answers = {wxOK};
    ASSERT_THAT(Handled(), ElementsAre(EVT_CONNECTION_ERROR));
    EXPECT_EQ(static_cast<KtResult>(recorder.seen[0].extra), KtErrorConnectionLost);
}

// After the frame has closed, a notification still updates the mirrored value but posts nothing.
TEST_F(DeviceModelTest, NotificationAfterTheWindowClosedOnlyUpdatesTheRecord) {
    frame->Close(false);
    Pump();
    recorder.seen.clear();
    library.device.signalQuality = 20;
    AppDeviceModel::OnLibraryEvent(EventSignalQuality, nullptr);
    EXPECT_EQ(AppDeviceModel::GetSignalQuality(), 20);
    EXPECT_THAT(Handled(), IsEmpty());
}

// Notifications sent from another thread reach the frame, in the order they were sent, once the
// main thread pumps.
TEST_F(DeviceModelTest, NotificationsFromTheLibraryThreadReachTheWindowInOrder) {
    library.device.connectionState = 1;
    library.device.signalQuality = 12;
    std::thread libraryThread([] {
        AppDeviceModel::OnLibraryEvent(EventConnectionState, nullptr);
        AppDeviceModel::OnLibraryEvent(EventSignalQuality, nullptr);
    });
    libraryThread.join();
    EXPECT_THAT(Handled(), ElementsAre(EVT_CONNECTION_STATE_CHANGED, EVT_SIGNAL_QUALITY_CHANGED));
}

// Fixture without a window, for the calls that start and stop the library.
class DeviceModelLifecycleTest : public AppLogicTest {};

// IsInitialized answers 0 and then 1. The first call therefore starts the library with both
// callbacks, and the second sees it running and returns success without calling Initialize.
TEST_F(DeviceModelLifecycleTest, InitializeStartsTheLibraryOnceWithBothCallbacks) {
    EXPECT_CALL(library, IsInitialized()).WillOnce(Return(0)).WillOnce(Return(1));
    EXPECT_CALL(library,
                Initialize(&AppDeviceModel::OnLibraryEvent, &AppDeviceModel::OnLibraryError))
        .WillOnce(Return(KtSuccess));
    EXPECT_EQ(AppDeviceModel::Initialize(), KtSuccess);
    EXPECT_EQ(AppDeviceModel::Initialize(), KtSuccess);  // already running: nothing
}

// The library's failure code is returned unchanged.
TEST_F(DeviceModelLifecycleTest, InitializeReturnsTheLibrarysFailure) {
    EXPECT_CALL(library, Initialize(_, _)).WillOnce(Return(KtResultFromErrno(11)));
    EXPECT_EQ(AppDeviceModel::Initialize(), KtResultFromErrno(11));
}

// The library's Uninitialize is called only while IsInitialized says it is running. Both calls
// return success.
TEST_F(DeviceModelLifecycleTest, UninitializeOnlyWhenRunning) {
    EXPECT_CALL(library, IsInitialized()).WillOnce(Return(1)).WillOnce(Return(0));
    EXPECT_CALL(library, Uninitialize()).Times(1);
    EXPECT_EQ(AppDeviceModel::Uninitialize(), KtSuccess);
    EXPECT_EQ(AppDeviceModel::Uninitialize(), KtSuccess);
}

}  // namespace
