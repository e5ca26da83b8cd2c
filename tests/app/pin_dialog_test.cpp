// SPDX-License-Identifier: GPL-2.0-or-later
// The PIN dialog: layout, the digit filter and length limit, the OK rule,
// and each way out.
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/valtext.h>

#include "app/app_events.h"
#include "app/dlg_pin.h"
#include "app/frame_main.h"
#include "app/sarvo_app.h"
#include "tests/app/app_test_support.h"
#include "tests/app/layout_checks.h"

namespace {

using testing::_;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Return;
using testing::StrEq;

// Each test starts with the dialog open. The device state and the fake's pin state are set to 2,
// then EVT_CHECK_PIN is posted. The pump delivers it so the main window creates the dialog.
class PinDialogTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        if (IsSkipped()) return;
        OpenMainWindow();
        SetDeviceState(2);
        library.pinState = 2;
        wxCommandEvent checkPin = MakeAppEvent(EVT_CHECK_PIN);
        app->PostToFrame(checkPin);
        Pump();
        dialog = frame->PinDialog();
        ASSERT_NE(dialog, nullptr);
    }

    // Enters the text one character at a time, as typing does.
    void Type(const wxString& text) {
        // ChangeValue empties the field without a text event. Writing one character at a time then
        // lets the length limit act on each insert, as typing does.
        dialog->pinText->ChangeValue("");
        for (wxUniChar c : text) dialog->pinText->WriteText(wxString(c));
        Pump();
    }

    // What the field's validator does with one typed character: true when
    // the key reaches the control.
    bool Admits(wxChar c) {
        // The event goes to the validator alone. The validator lets a key through by skipping the
        // event, so GetSkipped() is the answer.
        wxKeyEvent key(wxEVT_CHAR);
        // Characters above 127 have no key code, so only the Unicode character carries them, as a
        // keyboard would send.
        key.m_keyCode = c < 128 ? static_cast<int>(c) : static_cast<int>(WXK_NONE);
        key.m_uniChar = c;
        key.SetEventObject(dialog->pinText);
        dialog->pinText->GetValidator()->ProcessEvent(key);
        return key.GetSkipped();
    }

    // The button found by id stands as the event's object, and the event goes to the dialog's
    // handler.
    void Press(int id) {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(dialog->FindWindow(id));
        dialog->GetEventHandler()->ProcessEvent(click);
        Pump();
    }

    // The field has wxTE_PROCESS_ENTER (checked in LayoutIsFixed), so Enter comes as a text-enter
    // event from the field.
    void PressEnter() {
        wxCommandEvent enter(wxEVT_TEXT_ENTER, dialog->pinText->GetId());
        enter.SetEventObject(dialog->pinText);
        dialog->pinText->GetEventHandler()->ProcessEvent(enter);
        Pump();
    }

    DlgPin* dialog = nullptr;
};

// The children are checked in order: OK, Cancel, label, field, attempts.
TEST_F(PinDialogTest, LayoutIsFixed) {
    EXPECT_EQ(dialog->GetTitle(), "Authorization");
    // The window library adds tab traversal to every dialog.
    EXPECT_EQ(dialog->GetWindowStyleFlag() & ~wxTAB_TRAVERSAL,
              wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    EXPECT_EQ(dialog->GetName(), "dialog");
    EXPECT_EQ(dialog->GetParent(), frame);

    const wxWindowList& children = dialog->GetChildren();
    ASSERT_EQ(children.size(), 5u);
    auto it = children.begin();
    wxWindow* ok = *it++;
    wxWindow* cancel = *it++;
    wxWindow* label = *it++;
    wxWindow* text = *it++;
    EXPECT_EQ(ok, dialog->okButton);
    EXPECT_EQ(ok->GetId(), 5100);
    EXPECT_EQ(ok->GetLabel(), "OK");
    EXPECT_EQ(ok->GetName(), "button");
    EXPECT_EQ(cancel, dialog->cancelButton);
    EXPECT_EQ(cancel->GetId(), 5101);
    EXPECT_EQ(cancel->GetLabel(), "Cancel");
    EXPECT_EQ(label, dialog->label);
    EXPECT_EQ(label->GetLabel(), "Enter PIN code");
    EXPECT_EQ(label->GetName(), "staticText");
    EXPECT_EQ(text, dialog->pinText);
    EXPECT_EQ(text->GetWindowStyleFlag() & (wxTE_PASSWORD | wxTE_PROCESS_ENTER),
              wxTE_PASSWORD | wxTE_PROCESS_ENTER);
    EXPECT_EQ(text->GetName(), "text");
    wxWindow* attempts = *it++;
    EXPECT_EQ(attempts, dialog->attemptsText);
    EXPECT_EQ(attempts->GetLabel(), "Attempts left: 3");
    // Every control inside the dialog, none over another, no text clipped.
    EXPECT_THAT(LayoutProblems(dialog), IsEmpty());

    // The field has a validator of this type with an include list of exactly the ten ASCII digits.
    auto* validator = dynamic_cast<wxTextValidator*>(dialog->pinText->GetValidator());
    ASSERT_NE(validator, nullptr);
    EXPECT_EQ(validator->GetStyle(), static_cast<long>(wxFILTER_INCLUDE_CHAR_LIST));
    // One-character includes are kept as a character list.
    EXPECT_EQ(validator->GetCharIncludes(), "0123456789");
}

// The attempts the SIM has left stand below the controls; before the last
// one is spent the user is asked, and "No" sends nothing.
TEST_F(PinDialogTest, AttemptsLeftAreShownAndTheLastOneIsConfirmed) {
    // For -1 the fake reports the retry counter as not supported, and the test expects an empty
    // attempts line.
    struct Case {
        int attempts;  // -1: the card cannot tell
        const char* shown;
        bool asks;
    } cases[] = {
        {3, "Attempts left: 3", false},
        {2, "Attempts left: 2", false},
        {1, "Attempts left: 1", true},
        {-1, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attempts);
        // A gmock expectation on GetPinRetryCounters is used here because the fake's pinAttempts
        // cannot say "unsupported".
        if (c.attempts < 0) {
            EXPECT_CALL(library, GetPinRetryCounters(_, _)).WillOnce(Return(KtErrorNotSupported));
        } else {
            library.pinAttempts = c.attempts;
        }
        // A fresh dialog each round reads the attempts count as it is set for that round.
        DlgPin* pin = new DlgPin(frame);
        Pump();
        EXPECT_EQ(pin->attemptsText->GetLabel(), c.shown);
        // Type and Press act on dialog, so it has to point at this round's dialog.
        dialog = pin;
        Type("1234");
        // Clears the boxes so that only this round's boxes are counted.
        boxes.clear();
        if (c.asks) {
            // "No": nothing is sent and the dialog stays for another try.
            answers.push_back(wxNO);
            EXPECT_CALL(library, EnterPin(_)).Times(0);
            Press(wxID_OK);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, kLastPinAttemptQuestion);
            EXPECT_EQ(boxes[0].style & (wxYES_NO | wxICON_EXCLAMATION),
                      wxYES_NO | wxICON_EXCLAMATION);
            testing::Mock::VerifyAndClearExpectations(&library);
            boxes.clear();
            answers.push_back(wxYES);
        }
        EXPECT_CALL(library, EnterPin(StrEq("1234"))).WillOnce(Return(KtSuccess));
        Press(wxID_OK);
        // After "Yes" the PIN goes out, and the one box is the question itself.
        EXPECT_EQ(boxes.size(), c.asks ? 1u : 0u);
        testing::Mock::VerifyAndClearExpectations(&library);
    }
}

TEST_F(PinDialogTest, OnlyDigitsCanBeTyped) {
    // The ASCII digits pass; the other signs and a digit from another script are held back.
    for (wxChar digit = '0'; digit <= '9'; ++digit) EXPECT_TRUE(Admits(digit)) << char(digit);
    for (wxChar other : {wxChar('a'), wxChar('Z'), wxChar(' '), wxChar('-'), wxChar('+'),
                         wxChar('*'), wxChar('#'), wxChar(0x0663) /* ARABIC-INDIC THREE */}) {
        EXPECT_FALSE(Admits(other)) << static_cast<int>(other);
    }
}

TEST_F(PinDialogTest, NinthCharacterIsRefused) {
    // The eight-character limit drops the ninth insert.
    Type("123456789");
    EXPECT_EQ(dialog->pinText->GetValue(), "12345678");
}

TEST_F(PinDialogTest, OkNeedsFourDigits) {
    // OK starts off and the field has focus.
    EXPECT_FALSE(dialog->okButton->IsEnabled());
    EXPECT_EQ(wxWindow::FindFocus(), dialog->pinText);
    for (const char* text : {"1", "12", "123"}) {
        Type(text);
        EXPECT_FALSE(dialog->okButton->IsEnabled()) << text;
    }
    Type("1234");
    EXPECT_TRUE(dialog->okButton->IsEnabled());
    // Going back under four digits turns OK off again.
    Type("123");
    EXPECT_FALSE(dialog->okButton->IsEnabled());
}

TEST_F(PinDialogTest, TextChangesAreQueuedToTheDialogFromTheField) {
    AppEventRecorder recorder;
    // Nothing is recorded before the pump, which shows the change event is queued rather than sent
    // at once.
    dialog->pinText->WriteText("1");
    // Queued, not delivered at once.
    EXPECT_TRUE(recorder.seen.empty());
    Pump();
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].type, EVT_PIN_TEXT_CHANGED);
    EXPECT_EQ(recorder.seen[0].object, dialog->pinText);
}

TEST_F(PinDialogTest, EnterActsAsOkOnlyWhenOkIsEnabled) {
    EXPECT_CALL(library, EnterPin(_)).Times(0);
    Type("123");
    PressEnter();
    EXPECT_EQ(frame->PinDialog(), dialog);
    testing::Mock::VerifyAndClearExpectations(&library);

    EXPECT_CALL(library, EnterPin(StrEq("1234"))).WillOnce(Return(KtSuccess));
    Type("1234");
    PressEnter();
    EXPECT_EQ(frame->PinDialog(), nullptr);
}

TEST_F(PinDialogTest, AcceptedPinClosesWithoutABox) {
    AppEventRecorder recorder;
    EXPECT_CALL(library, EnterPin(StrEq("0000"))).WillOnce(Return(KtSuccess));
    EXPECT_CALL(library, GetPinState(_)).Times(0);
    Type("0000");
    Press(wxID_OK);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(frame->PinDialog(), nullptr);
    // Text-change events from typing are left out, so only the closing events are checked, in the
    // order close then dialog-closed.
    std::vector<wxEventType> types;
    for (const auto& seen : recorder.seen) {
        if (seen.type != EVT_PIN_TEXT_CHANGED) types.push_back(seen.type);
    }
    EXPECT_THAT(types, ElementsAre(wxEVT_CLOSE_WINDOW, EVT_PIN_DIALOG_CLOSED));
}

TEST_F(PinDialogTest, RefusedPinReportsThenTheCardIsAskedAgain) {
    // The refusal box shows the library's error code. Since pinState is still 2, the card is asked
    // again and a new dialog opens.
    EXPECT_CALL(library, EnterPin(StrEq("9999"))).WillOnce(Return(KtCmeError(16)));
    // The card still wants the PIN: a new dialog, which the window tracks.
    library.pinState = 2;
    Type("9999");
    Press(wxID_OK);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Failure during entering the PIN code!\n(Error=0x84010010)");
    EXPECT_EQ(boxes[0].caption, "Wayfarerlink Connect");
    EXPECT_EQ(boxes[0].style, 0x204);
    EXPECT_EQ(boxes[0].parent, dialog);
    // The window tracks a new, shown dialog, not the old one.
    DlgPin* next = frame->PinDialog();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, dialog);
    EXPECT_TRUE(next->IsShown());
}

TEST_F(PinDialogTest, LastRefusedPinLeadsToTheBlockedSimBox) {
    EXPECT_CALL(library, EnterPin(_)).WillOnce(Return(KtCmeError(16)));
    // With pinState 3 after the refusal, a second box reports the blocked SIM and no new dialog
    // opens.
    library.pinState = 3;
    Type("9999");
    Press(wxID_OK);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text,
              "Your SIM card is blocked!\nPlease use your PUK code to unlock it in your mobile "
              "phone.");
    // No dialog is left open once the SIM is blocked.
    EXPECT_EQ(frame->PinDialog(), nullptr);
}

TEST_F(PinDialogTest, CancelAsksForARestart) {
    EXPECT_CALL(library, EnterPin(_)).Times(0);
    Type("1234");
    Press(wxID_CANCEL);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "PIN code was not entered.\n\nPlease restart the application\nif you want to retry.");
    EXPECT_EQ(boxes[0].style, 0x104);
    EXPECT_EQ(boxes[0].parent, dialog);
    EXPECT_EQ(frame->PinDialog(), nullptr);
}

TEST_F(PinDialogTest, TitleBarCloseSendsNothing) {
    EXPECT_CALL(library, EnterPin(_)).Times(0);
    Type("1234");
    // Closing from the title bar sends no PIN and shows no box, unlike Cancel, yet the window also
    // stops tracking the dialog.
    dialog->Close(false);
    Pump();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(frame->PinDialog(), nullptr);
}

}  // namespace
